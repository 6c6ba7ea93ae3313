#include "client/video/codec/color_convert_rows.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

// The conversions in SSSE3 and AVX2, exact to the integer formulas of the
// portable code. Each function carries its own target, so this file builds
// for the plain processor and the callers run a path only after asking the
// processor for it.
//
// Both directions work on blocks of 16 pixels per 128-bit lane: the 48
// packed B, G, R bytes of a block are split into one register per channel
// (or joined back) with byte shuffles, and all arithmetic runs in 16-bit
// lanes. The AVX2 code puts two neighbouring blocks into the two lanes and
// then runs the same per-lane steps as the SSSE3 code, whose unpacking and
// packing keep the pixels in order within each lane.
//
// The loops over the three channels are unrolled whole (the pragmas), so
// that -O2 builds keep every shuffle mask in a register as -O3 ones do.
//
// Decoding's chroma terms ((c - 128) * k) >> 8 need more than 16 bits, so
// they are taken as the high half of (c - 128) * 256 times k: the same
// floor, in one multiply.
#define OMBRIX_SSSE3 __attribute__((target("ssse3")))
#define OMBRIX_AVX2 __attribute__((target("avx2")))

namespace ombrix::video::rows {
namespace {

struct alignas(32) ShuffleMask {
  uint8_t bytes[32];  // the same 16 for each lane
};

// Channel `channel` (0 B, 1 G, 2 R) of a block's 16 pixels, from part
// `part` (bytes 16 * part to 16 * part + 15) of its 48 packed bytes: byte
// j of the mask says where pixel j's channel lies in that part, or zeroes
// it (0x80) when it lies in another.
constexpr ShuffleMask SplitMask(int channel, int part) {
  ShuffleMask m{};
  for (int i = 0; i < 32; ++i) {
    const int at = 3 * (i % 16) + channel - 16 * part;
    m.bytes[i] = static_cast<uint8_t>(at >= 0 && at < 16 ? at : 0x80);
  }
  return m;
}

// The reverse: byte j of part `part` is channel (16 * part + j) % 3 of
// pixel (16 * part + j) / 3, taken from that channel's register.
constexpr ShuffleMask JoinMask(int channel, int part) {
  ShuffleMask m{};
  for (int i = 0; i < 32; ++i) {
    const int at = 16 * part + i % 16;
    m.bytes[i] = static_cast<uint8_t>(at % 3 == channel ? at / 3 : 0x80);
  }
  return m;
}

constexpr ShuffleMask kSplit[3][3] = {{SplitMask(0, 0), SplitMask(0, 1), SplitMask(0, 2)},
                                      {SplitMask(1, 0), SplitMask(1, 1), SplitMask(1, 2)},
                                      {SplitMask(2, 0), SplitMask(2, 1), SplitMask(2, 2)}};
constexpr ShuffleMask kJoin[3][3] = {{JoinMask(0, 0), JoinMask(0, 1), JoinMask(0, 2)},
                                     {JoinMask(1, 0), JoinMask(1, 1), JoinMask(1, 2)},
                                     {JoinMask(2, 0), JoinMask(2, 1), JoinMask(2, 2)}};

// ---- SSSE3: one block of 16 pixels at a time.

struct Channels128 {
  __m128i c[3];  // B, G, R
};

OMBRIX_SSSE3 inline __m128i Mask128(const ShuffleMask& m) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(m.bytes));
}

OMBRIX_SSSE3 inline __m128i Load128(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

OMBRIX_SSSE3 inline Channels128 Split16(const uint8_t* bgr) {
  const __m128i part[3] = {Load128(bgr), Load128(bgr + 16), Load128(bgr + 32)};
  Channels128 out;
#pragma GCC unroll 3
  for (int c = 0; c < 3; ++c) {
    out.c[c] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(part[0], Mask128(kSplit[c][0])),
                                         _mm_shuffle_epi8(part[1], Mask128(kSplit[c][1]))),
                            _mm_shuffle_epi8(part[2], Mask128(kSplit[c][2])));
  }
  return out;
}

OMBRIX_SSSE3 inline void Join16(const Channels128& in, uint8_t* bgr) {
#pragma GCC unroll 3
  for (int k = 0; k < 3; ++k) {
    const __m128i part = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(in.c[0], Mask128(kJoin[0][k])),
                                                   _mm_shuffle_epi8(in.c[1], Mask128(kJoin[1][k]))),
                                      _mm_shuffle_epi8(in.c[2], Mask128(kJoin[2][k])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bgr + 16 * k), part);
  }
}

// ((66 R + 129 G + 25 B + 128) >> 8) + 16 on eight pixels; the sum stays
// below 65536, so unsigned 16-bit lanes hold it.
OMBRIX_SSSE3 inline __m128i Luma8(__m128i b, __m128i g, __m128i r) {
  const __m128i sum =
      _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(r, _mm_set1_epi16(66)),
                                  _mm_mullo_epi16(g, _mm_set1_epi16(129))),
                    _mm_add_epi16(_mm_mullo_epi16(b, _mm_set1_epi16(25)), _mm_set1_epi16(128)));
  return _mm_add_epi16(_mm_srli_epi16(sum, 8), _mm_set1_epi16(16));
}

OMBRIX_SSSE3 inline __m128i Luma16(const Channels128& p) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = Luma8(_mm_unpacklo_epi8(p.c[0], zero), _mm_unpacklo_epi8(p.c[1], zero),
                           _mm_unpacklo_epi8(p.c[2], zero));
  const __m128i hi = Luma8(_mm_unpackhi_epi8(p.c[0], zero), _mm_unpackhi_epi8(p.c[1], zero),
                           _mm_unpackhi_epi8(p.c[2], zero));
  return _mm_packus_epi16(lo, hi);
}

// The rounded mean of each 2x2 block of one channel: pairs summed by a
// multiply-add with ones, then the two rows.
OMBRIX_SSSE3 inline __m128i BlockMean8(__m128i top, __m128i bottom) {
  const __m128i ones = _mm_set1_epi8(1);
  const __m128i sum = _mm_add_epi16(_mm_maddubs_epi16(top, ones), _mm_maddubs_epi16(bottom, ones));
  return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(2)), 2);
}

// ((kr R + kg G + kb B + 128) >> 8) + 128 with an arithmetic shift; the
// sum lies within +-28688, a signed 16-bit lane.
OMBRIX_SSSE3 inline __m128i Chroma8(__m128i b, __m128i g, __m128i r, short kb, short kg, short kr) {
  const __m128i sum = _mm_add_epi16(
      _mm_add_epi16(_mm_mullo_epi16(r, _mm_set1_epi16(kr)), _mm_mullo_epi16(g, _mm_set1_epi16(kg))),
      _mm_add_epi16(_mm_mullo_epi16(b, _mm_set1_epi16(kb)), _mm_set1_epi16(128)));
  return _mm_add_epi16(_mm_srai_epi16(sum, 8), _mm_set1_epi16(128));
}

// (c - 128) * 256 per chroma sample, the multiplicand of the terms: in
// 16 bits, taking 32768 from c * 256 flips its top bit.
OMBRIX_SSSE3 inline __m128i Centred8(const uint8_t* c) {
  const __m128i wide =
      _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c)), _mm_setzero_si128());
  return _mm_xor_si128(_mm_slli_epi16(wide, 8), _mm_set1_epi16(-32768));
}

struct Terms128 {
  __m128i lo[3];  // B, G, R terms of pixels 0..7, each sample twice
  __m128i hi[3];  // of pixels 8..15
};

OMBRIX_SSSE3 inline Terms128 Terms16(const uint8_t* u, const uint8_t* v) {
  const __m128i cu = Centred8(u), cv = Centred8(v);
  const __m128i t[3] = {
      _mm_mulhi_epi16(cu, _mm_set1_epi16(454)),
      _mm_add_epi16(_mm_mulhi_epi16(cu, _mm_set1_epi16(88)),
                    _mm_mulhi_epi16(cv, _mm_set1_epi16(183))),
      _mm_mulhi_epi16(cv, _mm_set1_epi16(359)),
  };
  Terms128 out;
#pragma GCC unroll 3
  for (int c = 0; c < 3; ++c) {
    out.lo[c] = _mm_unpacklo_epi16(t[c], t[c]);
    out.hi[c] = _mm_unpackhi_epi16(t[c], t[c]);
  }
  return out;
}

// B = Y + tb, G = Y - tg, R = Y + tr, clamped by the saturating pack.
OMBRIX_SSSE3 inline Channels128 Pixels16(const uint8_t* luma, const Terms128& t) {
  const __m128i y = Load128(luma), zero = _mm_setzero_si128();
  const __m128i lo = _mm_unpacklo_epi8(y, zero), hi = _mm_unpackhi_epi8(y, zero);
  Channels128 out;
  out.c[0] = _mm_packus_epi16(_mm_add_epi16(lo, t.lo[0]), _mm_add_epi16(hi, t.hi[0]));
  out.c[1] = _mm_packus_epi16(_mm_sub_epi16(lo, t.lo[1]), _mm_sub_epi16(hi, t.hi[1]));
  out.c[2] = _mm_packus_epi16(_mm_add_epi16(lo, t.lo[2]), _mm_add_epi16(hi, t.hi[2]));
  return out;
}

// ---- AVX2: two blocks, 32 pixels, at a time, one per lane.

struct Channels256 {
  __m256i c[3];
};

OMBRIX_AVX2 inline __m256i Mask256(const ShuffleMask& m) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(m.bytes));
}

// Bytes `at` of the first block into the low lane, of the second into the
// high one.
OMBRIX_AVX2 inline __m256i LoadLanes(const uint8_t* first, const uint8_t* second) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(second)), 1);
}

OMBRIX_AVX2 inline Channels256 Split32(const uint8_t* bgr) {
  const __m256i part[3] = {LoadLanes(bgr, bgr + 48), LoadLanes(bgr + 16, bgr + 64),
                           LoadLanes(bgr + 32, bgr + 80)};
  Channels256 out;
#pragma GCC unroll 3
  for (int c = 0; c < 3; ++c) {
    out.c[c] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(part[0], Mask256(kSplit[c][0])),
                                               _mm256_shuffle_epi8(part[1], Mask256(kSplit[c][1]))),
                               _mm256_shuffle_epi8(part[2], Mask256(kSplit[c][2])));
  }
  return out;
}

OMBRIX_AVX2 inline void Join32(const Channels256& in, uint8_t* bgr) {
  __m256i part[3];
#pragma GCC unroll 3
  for (int k = 0; k < 3; ++k) {
    part[k] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(in.c[0], Mask256(kJoin[0][k])),
                                              _mm256_shuffle_epi8(in.c[1], Mask256(kJoin[1][k]))),
                              _mm256_shuffle_epi8(in.c[2], Mask256(kJoin[2][k])));
  }
  // Low lanes: the first block's 48 bytes; high lanes: the second's.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(bgr),
                      _mm256_permute2x128_si256(part[0], part[1], 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(bgr + 32),
                      _mm256_permute2x128_si256(part[2], part[0], 0x30));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(bgr + 64),
                      _mm256_permute2x128_si256(part[1], part[2], 0x31));
}

OMBRIX_AVX2 inline __m256i Luma16x2(__m256i b, __m256i g, __m256i r) {
  const __m256i sum = _mm256_add_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(r, _mm256_set1_epi16(66)),
                       _mm256_mullo_epi16(g, _mm256_set1_epi16(129))),
      _mm256_add_epi16(_mm256_mullo_epi16(b, _mm256_set1_epi16(25)), _mm256_set1_epi16(128)));
  return _mm256_add_epi16(_mm256_srli_epi16(sum, 8), _mm256_set1_epi16(16));
}

OMBRIX_AVX2 inline __m256i Luma32(const Channels256& p) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo =
      Luma16x2(_mm256_unpacklo_epi8(p.c[0], zero), _mm256_unpacklo_epi8(p.c[1], zero),
               _mm256_unpacklo_epi8(p.c[2], zero));
  const __m256i hi =
      Luma16x2(_mm256_unpackhi_epi8(p.c[0], zero), _mm256_unpackhi_epi8(p.c[1], zero),
               _mm256_unpackhi_epi8(p.c[2], zero));
  return _mm256_packus_epi16(lo, hi);
}

OMBRIX_AVX2 inline __m256i BlockMean16(__m256i top, __m256i bottom) {
  const __m256i ones = _mm256_set1_epi8(1);
  const __m256i sum =
      _mm256_add_epi16(_mm256_maddubs_epi16(top, ones), _mm256_maddubs_epi16(bottom, ones));
  return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(2)), 2);
}

OMBRIX_AVX2 inline __m256i Chroma16(__m256i b, __m256i g, __m256i r, short kb, short kg, short kr) {
  const __m256i sum = _mm256_add_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(r, _mm256_set1_epi16(kr)),
                       _mm256_mullo_epi16(g, _mm256_set1_epi16(kg))),
      _mm256_add_epi16(_mm256_mullo_epi16(b, _mm256_set1_epi16(kb)), _mm256_set1_epi16(128)));
  return _mm256_add_epi16(_mm256_srai_epi16(sum, 8), _mm256_set1_epi16(128));
}

OMBRIX_AVX2 inline __m256i Centred16(const uint8_t* c) {
  const __m256i wide = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c)));
  return _mm256_xor_si256(_mm256_slli_epi16(wide, 8), _mm256_set1_epi16(-32768));
}

struct Terms256 {
  __m256i lo[3];  // pixels 0..7 and 16..23 of the two blocks
  __m256i hi[3];  // pixels 8..15 and 24..31
};

OMBRIX_AVX2 inline Terms256 Terms32(const uint8_t* u, const uint8_t* v) {
  const __m256i cu = Centred16(u), cv = Centred16(v);
  const __m256i t[3] = {
      _mm256_mulhi_epi16(cu, _mm256_set1_epi16(454)),
      _mm256_add_epi16(_mm256_mulhi_epi16(cu, _mm256_set1_epi16(88)),
                       _mm256_mulhi_epi16(cv, _mm256_set1_epi16(183))),
      _mm256_mulhi_epi16(cv, _mm256_set1_epi16(359)),
  };
  Terms256 out;
#pragma GCC unroll 3
  for (int c = 0; c < 3; ++c) {
    out.lo[c] = _mm256_unpacklo_epi16(t[c], t[c]);
    out.hi[c] = _mm256_unpackhi_epi16(t[c], t[c]);
  }
  return out;
}

OMBRIX_AVX2 inline Channels256 Pixels32(const uint8_t* luma, const Terms256& t) {
  const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(luma));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = _mm256_unpacklo_epi8(y, zero), hi = _mm256_unpackhi_epi8(y, zero);
  Channels256 out;
  out.c[0] = _mm256_packus_epi16(_mm256_add_epi16(lo, t.lo[0]), _mm256_add_epi16(hi, t.hi[0]));
  out.c[1] = _mm256_packus_epi16(_mm256_sub_epi16(lo, t.lo[1]), _mm256_sub_epi16(hi, t.hi[1]));
  out.c[2] = _mm256_packus_epi16(_mm256_add_epi16(lo, t.lo[2]), _mm256_add_epi16(hi, t.hi[2]));
  return out;
}

}  // namespace

bool CpuRunsSsse3() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3");
}

bool CpuRunsAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

OMBRIX_SSSE3 int BgrToYuvSsse3(const uint8_t* top, const uint8_t* bottom, int width, uint8_t* y_top,
                               uint8_t* y_bottom, uint8_t* u, uint8_t* v) {
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const Channels128 t = Split16(top + 3 * x), b = Split16(bottom + 3 * x);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y_top + x), Luma16(t));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y_bottom + x), Luma16(b));
    const __m128i mb = BlockMean8(t.c[0], b.c[0]), mg = BlockMean8(t.c[1], b.c[1]),
                  mr = BlockMean8(t.c[2], b.c[2]);
    const __m128i uv =
        _mm_packus_epi16(Chroma8(mb, mg, mr, 112, -74, -38), Chroma8(mb, mg, mr, -18, -94, 112));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(u + x / 2), uv);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(v + x / 2), _mm_unpackhi_epi64(uv, uv));
  }
  return x;
}

OMBRIX_SSSE3 int YuvToBgrSsse3(const uint8_t* y_top, const uint8_t* y_bottom, const uint8_t* u,
                               const uint8_t* v, int width, uint8_t* top, uint8_t* bottom) {
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const Terms128 t = Terms16(u + x / 2, v + x / 2);
    Join16(Pixels16(y_top + x, t), top + 3 * x);
    Join16(Pixels16(y_bottom + x, t), bottom + 3 * x);
  }
  return x;
}

OMBRIX_AVX2 int BgrToYuvAvx2(const uint8_t* top, const uint8_t* bottom, int width, uint8_t* y_top,
                             uint8_t* y_bottom, uint8_t* u, uint8_t* v) {
  int x = 0;
  for (; x + 32 <= width; x += 32) {
    const Channels256 t = Split32(top + 3 * x), b = Split32(bottom + 3 * x);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y_top + x), Luma32(t));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y_bottom + x), Luma32(b));
    const __m256i mb = BlockMean16(t.c[0], b.c[0]), mg = BlockMean16(t.c[1], b.c[1]),
                  mr = BlockMean16(t.c[2], b.c[2]);
    // Packed per lane as U 0..7, V 0..7 | U 8..15, V 8..15; the quarters
    // are put in order before the halves are stored.
    const __m256i uv =
        _mm256_permute4x64_epi64(_mm256_packus_epi16(Chroma16(mb, mg, mr, 112, -74, -38),
                                                     Chroma16(mb, mg, mr, -18, -94, 112)),
                                 _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x / 2), _mm256_castsi256_si128(uv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x / 2), _mm256_extracti128_si256(uv, 1));
  }
  // A last block of 16 in SSSE3, which every AVX2 processor has.
  return x + BgrToYuvSsse3(top + 3 * x, bottom + 3 * x, width - x, y_top + x, y_bottom + x,
                           u + x / 2, v + x / 2);
}

OMBRIX_AVX2 int YuvToBgrAvx2(const uint8_t* y_top, const uint8_t* y_bottom, const uint8_t* u,
                             const uint8_t* v, int width, uint8_t* top, uint8_t* bottom) {
  int x = 0;
  for (; x + 32 <= width; x += 32) {
    const Terms256 t = Terms32(u + x / 2, v + x / 2);
    Join32(Pixels32(y_top + x, t), top + 3 * x);
    Join32(Pixels32(y_bottom + x, t), bottom + 3 * x);
  }
  return x + YuvToBgrSsse3(y_top + x, y_bottom + x, u + x / 2, v + x / 2, width - x, top + 3 * x,
                           bottom + 3 * x);
}

}  // namespace ombrix::video::rows

#else

namespace ombrix::video::rows {

bool CpuRunsSsse3() { return false; }
bool CpuRunsAvx2() { return false; }
int BgrToYuvSsse3(const uint8_t*, const uint8_t*, int, uint8_t*, uint8_t*, uint8_t*, uint8_t*) {
  return 0;
}
int YuvToBgrSsse3(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int, uint8_t*,
                  uint8_t*) {
  return 0;
}
int BgrToYuvAvx2(const uint8_t*, const uint8_t*, int, uint8_t*, uint8_t*, uint8_t*, uint8_t*) {
  return 0;
}
int YuvToBgrAvx2(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int, uint8_t*,
                 uint8_t*) {
  return 0;
}

}  // namespace ombrix::video::rows

#endif
