#pragma once

#include <cstdint>

// The conversions of one row pair, the unit both directions work in: two
// picture rows side by side with the chroma row they share. The frame walk
// (color_convert.cc) hands each path a row pair; a vector path converts
// whole blocks of pixels from the left and says how far it got, and the
// portable code finishes the row.
namespace ombrix::video::rows {

// `top` and `bottom` are the B, G, R bytes of picture rows i and i + 1;
// writes luma of both rows and one chroma row. Returns the pixels done
// from the left (even).
using BgrToYuvRows = int (*)(const uint8_t* top, const uint8_t* bottom, int width, uint8_t* y_top,
                             uint8_t* y_bottom, uint8_t* u, uint8_t* v);
// The reverse: the luma of rows i and i + 1 with their chroma row, into
// their B, G, R bytes.
using YuvToBgrRows = int (*)(const uint8_t* y_top, const uint8_t* y_bottom, const uint8_t* u,
                             const uint8_t* v, int width, uint8_t* top, uint8_t* bottom);

// Columns [from, width) of a row pair, any even `from`.
void BgrToYuvPortable(const uint8_t* top, const uint8_t* bottom, int from, int width,
                      uint8_t* y_top, uint8_t* y_bottom, uint8_t* u, uint8_t* v);
void YuvToBgrPortable(const uint8_t* y_top, const uint8_t* y_bottom, const uint8_t* u,
                      const uint8_t* v, int from, int width, uint8_t* top, uint8_t* bottom);

// x86 only (color_convert_x86.cc); the callers ask the processor first.
bool CpuRunsSsse3();
bool CpuRunsAvx2();
int BgrToYuvSsse3(const uint8_t* top, const uint8_t* bottom, int width, uint8_t* y_top,
                  uint8_t* y_bottom, uint8_t* u, uint8_t* v);
int YuvToBgrSsse3(const uint8_t* y_top, const uint8_t* y_bottom, const uint8_t* u, const uint8_t* v,
                  int width, uint8_t* top, uint8_t* bottom);
int BgrToYuvAvx2(const uint8_t* top, const uint8_t* bottom, int width, uint8_t* y_top,
                 uint8_t* y_bottom, uint8_t* u, uint8_t* v);
int YuvToBgrAvx2(const uint8_t* y_top, const uint8_t* y_bottom, const uint8_t* u, const uint8_t* v,
                 int width, uint8_t* top, uint8_t* bottom);

}  // namespace ombrix::video::rows
