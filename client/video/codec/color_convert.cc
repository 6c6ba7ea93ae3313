#include "client/video/codec/color_convert.h"

#include <cstddef>

#include "client/video/codec/color_convert_rows.h"

namespace ombrix::video {
namespace {

int NoBlocksToYuv(const uint8_t*, const uint8_t*, int, uint8_t*, uint8_t*, uint8_t*, uint8_t*) {
  return 0;
}

int NoBlocksToBgr(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int, uint8_t*,
                  uint8_t*) {
  return 0;
}

// The block converters of a path; the portable code does every pixel the
// blocks leave.
struct Blocks {
  rows::BgrToYuvRows to_yuv;
  rows::YuvToBgrRows to_bgr;
};

bool RunsHere(ConversionPath path) {
  switch (path) {
    case ConversionPath::kPortable:
      return true;
    case ConversionPath::kSsse3:
      return rows::CpuRunsSsse3();
    case ConversionPath::kAvx2:
      return rows::CpuRunsAvx2();
  }
  return false;
}

Blocks BlocksOf(ConversionPath path) {
  switch (path) {
    case ConversionPath::kPortable:
      break;
    case ConversionPath::kSsse3:
      return {rows::BgrToYuvSsse3, rows::YuvToBgrSsse3};
    case ConversionPath::kAvx2:
      return {rows::BgrToYuvAvx2, rows::YuvToBgrAvx2};
  }
  return {NoBlocksToYuv, NoBlocksToBgr};
}

ConversionPath Pick() {
  if (RunsHere(ConversionPath::kAvx2)) return ConversionPath::kAvx2;
  if (RunsHere(ConversionPath::kSsse3)) return ConversionPath::kSsse3;
  return ConversionPath::kPortable;
}

const Blocks& ActiveBlocks() {
  static const Blocks blocks = BlocksOf(ActiveConversionPath());
  return blocks;
}

void ToYuv(const Blocks& blocks, const uint8_t* bgr, int width, int height,
           const PlanarPicture& out) {
  const size_t row_bytes = static_cast<size_t>(width) * 3;
  for (int i = 0; i < height; i += 2) {
    // Picture row i is stored row height - 1 - i; row i + 1 lies below
    // it in the picture and one stored row earlier.
    const uint8_t* src_top = bgr + static_cast<size_t>(height - 1 - i) * row_bytes;
    const uint8_t* src_bottom = src_top - row_bytes;
    uint8_t* y_top = out.y + static_cast<ptrdiff_t>(i) * out.y_stride;
    uint8_t* y_bottom = y_top + out.y_stride;
    uint8_t* u = out.u + static_cast<ptrdiff_t>(i / 2) * out.u_stride;
    uint8_t* v = out.v + static_cast<ptrdiff_t>(i / 2) * out.v_stride;
    const int done = blocks.to_yuv(src_top, src_bottom, width, y_top, y_bottom, u, v);
    rows::BgrToYuvPortable(src_top, src_bottom, done, width, y_top, y_bottom, u, v);
  }
}

void ToBgr(const Blocks& blocks, const ConstPlanarPicture& in, int width, int height,
           uint8_t* bgr) {
  const size_t row_bytes = static_cast<size_t>(width) * 3;
  // Two picture rows share one chroma row; they are written together.
  for (int i = 0; i < height; i += 2) {
    const uint8_t* y_top = in.y + static_cast<ptrdiff_t>(i) * in.y_stride;
    const uint8_t* y_bottom = y_top + in.y_stride;
    const uint8_t* u = in.u + static_cast<ptrdiff_t>(i / 2) * in.u_stride;
    const uint8_t* v = in.v + static_cast<ptrdiff_t>(i / 2) * in.v_stride;
    uint8_t* dst_top = bgr + static_cast<size_t>(height - 1 - i) * row_bytes;
    uint8_t* dst_bottom = dst_top - row_bytes;
    const int done = blocks.to_bgr(y_top, y_bottom, u, v, width, dst_top, dst_bottom);
    rows::YuvToBgrPortable(y_top, y_bottom, u, v, done, width, dst_top, dst_bottom);
  }
}

}  // namespace

ConversionPath ActiveConversionPath() {
  static const ConversionPath path = Pick();
  return path;
}

const char* ConversionPathName(ConversionPath path) {
  switch (path) {
    case ConversionPath::kPortable:
      return "portable";
    case ConversionPath::kSsse3:
      return "ssse3";
    case ConversionPath::kAvx2:
      return "avx2";
  }
  return "?";
}

void BgrBottomUpToYuv420(const uint8_t* bgr, int width, int height, const PlanarPicture& out) {
  ToYuv(ActiveBlocks(), bgr, width, height, out);
}

void Yuv420ToBgrBottomUp(const ConstPlanarPicture& in, int width, int height, uint8_t* bgr) {
  ToBgr(ActiveBlocks(), in, width, height, bgr);
}

bool BgrBottomUpToYuv420ForTesting(ConversionPath path, const uint8_t* bgr, int width, int height,
                                   const PlanarPicture& out) {
  if (!RunsHere(path)) return false;
  ToYuv(BlocksOf(path), bgr, width, height, out);
  return true;
}

bool Yuv420ToBgrBottomUpForTesting(ConversionPath path, const ConstPlanarPicture& in, int width,
                                   int height, uint8_t* bgr) {
  if (!RunsHere(path)) return false;
  ToBgr(BlocksOf(path), in, width, height, bgr);
  return true;
}

}  // namespace ombrix::video
