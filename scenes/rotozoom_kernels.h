#pragma once
// The rotozoom's fast paths: every drawable pixel of one frame, for a time
// counter k far enough inside the 32-bit range that no rounding leaves it. A
// plain one, an AVX2 one and a WebAssembly one, the same pixels out of all.

#include <cstdint>

namespace vesk {

// Rows 241..479 lie as far from the centre as rows 239..1, so the distances
// are kept for rows 0..240 alone, row-major.
inline constexpr int32_t kDistanceRows = 241;
inline const double* distance_row(const double* distances, int32_t y) {
  return distances + (y <= 240 ? y : 480 - y) * 640;
}

// What a fast path is handed: the tables, the texture, the frame.
struct RotozoomFrame {
  const double* distance;  // per pixel of rows 0..240 (distance_row)
  // Per pixel, nearest(angle) AND 511: the table step at k = 0. For every
  // pixel but the few listed in `exact`, step k is this plus k, AND 511.
  const uint16_t* turn;
  const int32_t* exact;        // pixels whose angle lies too near a half step
  const double* exact_angle;   // and their angles
  int32_t exact_count;
  const double* sine;
  const double* cosine;
  const double* turns;      // cosine and sine of entry i at 2i and 2i + 1
  const uint32_t* texture;  // 256 x 256, [column][row]
  uint32_t* pixels;         // 640 x 480
  int32_t k;
};

void draw_rotozoom_scalar(const RotozoomFrame& frame);
// The pixels listed in frame.exact, from their angles as the plain path does:
// each fast path ends with it.
void draw_rotozoom_exact_pixels(const RotozoomFrame& frame);
void draw_rotozoom_avx2(const RotozoomFrame& frame);
// WebAssembly's 128-bit vectors; the scalar path where there are none.
void draw_rotozoom_simd128(const RotozoomFrame& frame);

}  // namespace vesk
