#include <algorithm>
#include <cstddef>

#include "client/video/codec/color_convert_rows.h"

// The plain C++ conversions, for processors without the vector paths and
// for the pixels right of the last whole block. They run a row pair in
// chunks of kChunk pixels: the packed B, G, R bytes are split into (or
// joined from) one small array per channel, and everything between works
// on plain arrays of bytes and shorts with unit or pair strides and no
// branches, which an optimising compiler may turn into vector code. Every
// product fits the 16-bit lanes except the four chroma terms of decoding,
// which are worked out once per chroma sample in 32 bits.
namespace ombrix::video::rows {
namespace {

constexpr int kChunk = 512;  // pixels; even

struct Planes {
  alignas(32) uint8_t b[kChunk];
  alignas(32) uint8_t g[kChunk];
  alignas(32) uint8_t r[kChunk];
};

inline void Split(const uint8_t* __restrict bgr, int n, Planes& p) {
  for (int x = 0; x < n; ++x) {
    p.b[x] = bgr[3 * x];
    p.g[x] = bgr[3 * x + 1];
    p.r[x] = bgr[3 * x + 2];
  }
}

inline void Join(const Planes& p, int n, uint8_t* __restrict bgr) {
  for (int x = 0; x < n; ++x) {
    bgr[3 * x] = p.b[x];
    bgr[3 * x + 1] = p.g[x];
    bgr[3 * x + 2] = p.r[x];
  }
}

inline void LumaRow(const Planes& p, int n, uint8_t* __restrict y) {
  for (int x = 0; x < n; ++x) {
    // At most 220 * 255 + 128: an unsigned 16-bit lane.
    const uint16_t sum = static_cast<uint16_t>(66 * p.r[x] + 129 * p.g[x] + 25 * p.b[x] + 128);
    y[x] = static_cast<uint8_t>((sum >> 8) + 16);
  }
}

// One U and one V per 2x2 block, from the block's rounded mean colour; a
// block of one colour gives exactly that colour's chroma.
inline void ChromaRows(const Planes& top, const Planes& bottom, int n, uint8_t* __restrict u,
                       uint8_t* __restrict v) {
  for (int j = 0; j < n / 2; ++j) {
    const int16_t b = static_cast<int16_t>(
        (top.b[2 * j] + top.b[2 * j + 1] + bottom.b[2 * j] + bottom.b[2 * j + 1] + 2) >> 2);
    const int16_t g = static_cast<int16_t>(
        (top.g[2 * j] + top.g[2 * j + 1] + bottom.g[2 * j] + bottom.g[2 * j + 1] + 2) >> 2);
    const int16_t r = static_cast<int16_t>(
        (top.r[2 * j] + top.r[2 * j + 1] + bottom.r[2 * j] + bottom.r[2 * j + 1] + 2) >> 2);
    // Each sum lies within +-28688: a signed 16-bit lane.
    const int16_t cu = static_cast<int16_t>(-38 * r - 74 * g + 112 * b + 128);
    const int16_t cv = static_cast<int16_t>(112 * r - 94 * g - 18 * b + 128);
    u[j] = static_cast<uint8_t>((cu >> 8) + 128);
    v[j] = static_cast<uint8_t>((cv >> 8) + 128);
  }
}

// The decode terms of one chroma row, per pixel: each sample's term
// stands for the two pixels side by side that share it.
struct ChromaTerms {
  alignas(32) int16_t b[kChunk];
  alignas(32) int16_t g[kChunk];
  alignas(32) int16_t r[kChunk];
};

inline void Widen(const int16_t* __restrict half, int n, int16_t* __restrict full) {
  for (int j = 0; j < n / 2; ++j) {
    full[2 * j] = half[j];
    full[2 * j + 1] = half[j];
  }
}

inline void Terms(const uint8_t* __restrict u, const uint8_t* __restrict v, int n, ChromaTerms& t) {
  ChromaTerms half;
  for (int j = 0; j < n / 2; ++j) {
    const int cu = u[j] - 128;
    const int cv = v[j] - 128;
    // >> on a negative int is an arithmetic shift in C++20.
    half.b[j] = static_cast<int16_t>((cu * 454) >> 8);
    half.g[j] = static_cast<int16_t>(((cu * 88) >> 8) + ((cv * 183) >> 8));
    half.r[j] = static_cast<int16_t>((cv * 359) >> 8);
  }
  Widen(half.b, n, t.b);
  Widen(half.g, n, t.g);
  Widen(half.r, n, t.r);
}

// Luma plus or minus a term lies within -227..482: a 16-bit lane.
inline void AddClamped(const uint8_t* __restrict y, const int16_t* __restrict term, int n,
                       uint8_t* __restrict out) {
  for (int x = 0; x < n; ++x)
    out[x] =
        static_cast<uint8_t>(std::clamp<int16_t>(static_cast<int16_t>(y[x] + term[x]), 0, 255));
}

inline void SubClamped(const uint8_t* __restrict y, const int16_t* __restrict term, int n,
                       uint8_t* __restrict out) {
  for (int x = 0; x < n; ++x)
    out[x] =
        static_cast<uint8_t>(std::clamp<int16_t>(static_cast<int16_t>(y[x] - term[x]), 0, 255));
}

inline void PixelsRow(const uint8_t* __restrict y, const ChromaTerms& t, int n, Planes& p) {
  AddClamped(y, t.b, n, p.b);
  SubClamped(y, t.g, n, p.g);
  AddClamped(y, t.r, n, p.r);
}

}  // namespace

void BgrToYuvPortable(const uint8_t* top, const uint8_t* bottom, int from, int width,
                      uint8_t* y_top, uint8_t* y_bottom, uint8_t* u, uint8_t* v) {
  Planes top_planes, bottom_planes;
  for (int x = from; x < width; x += kChunk) {
    const int n = std::min(kChunk, width - x);
    Split(top + 3 * static_cast<size_t>(x), n, top_planes);
    Split(bottom + 3 * static_cast<size_t>(x), n, bottom_planes);
    LumaRow(top_planes, n, y_top + x);
    LumaRow(bottom_planes, n, y_bottom + x);
    ChromaRows(top_planes, bottom_planes, n, u + x / 2, v + x / 2);
  }
}

void YuvToBgrPortable(const uint8_t* y_top, const uint8_t* y_bottom, const uint8_t* u,
                      const uint8_t* v, int from, int width, uint8_t* top, uint8_t* bottom) {
  Planes pixels;
  ChromaTerms terms;
  for (int x = from; x < width; x += kChunk) {
    const int n = std::min(kChunk, width - x);
    Terms(u + x / 2, v + x / 2, n, terms);
    PixelsRow(y_top + x, terms, n, pixels);
    Join(pixels, n, top + 3 * static_cast<size_t>(x));
    PixelsRow(y_bottom + x, terms, n, pixels);
    Join(pixels, n, bottom + 3 * static_cast<size_t>(x));
  }
}

}  // namespace ombrix::video::rows
