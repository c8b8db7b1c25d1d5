// The rotozoom in WebAssembly's 128-bit vectors, shaped like the AVX2 path:
// each row in two passes (table steps, then texel positions and texture reads),
// four pixels' positions at a time. The rounding is an addition (kWhole),
// which costs less here than f64x2.nearest and its conversion; every value
// stays far inside the range where it is exact.
#include "scenes/rotozoom_kernels.h"

#include "base/numeric.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace vesk {

#if defined(__wasm_simd128__)

namespace {
constexpr int32_t kWidth = 640;

// Columns 1..636 in groups of four, 637 and 638 one by one; the steps go in
// groups of eight up to column 640 (the next row's first, read and not used).
constexpr int32_t kGroupsEnd = 637;
// 1.5 x 2^52. Added to a double of magnitude below 2^51, it leaves the sum's
// last place at 1, so the addition itself rounds to the nearest integer,
// halves to even, and the low 32 bits of the sum are that integer's.
constexpr double kWhole = 6755399441055744.0;

// product + drift, then rounded by adding kWhole: each lane's integer in the
// lane's low 32 bits. Two roundings, as the plain path's add and nearest().
v128_t rounded(v128_t product, v128_t drift, v128_t whole) {
  return wasm_f64x2_add(wasm_f64x2_add(product, drift), whole);
}
}  // namespace

void draw_rotozoom_simd128(const RotozoomFrame& f) {
  const double zoom_value = 1.8 + f.sine[(static_cast<uint32_t>(f.k) * 3u) & 511];
  const v128_t zoom = wasm_f64x2_splat(zoom_value);
  const v128_t half = wasm_f64x2_splat(f.k / 2.0);
  const v128_t quarter = wasm_f64x2_splat(f.k / 4.0);
  const v128_t whole = wasm_f64x2_splat(kWhole);
  const v128_t k = wasm_i32x4_splat(f.k);
  const v128_t mask511 = wasm_i32x4_splat(511);
  const v128_t mask255 = wasm_i32x4_splat(255);
  const double* const turns = f.turns;
  alignas(16) int32_t steps[kWidth];
  for (int32_t y = 1; y <= 478; ++y) {
    const int32_t row = y * kWidth;
    const double* const distance = distance_row(f.distance, y);
    uint32_t* const pixels = f.pixels + row;
    // The table step of each pixel, as the index of its cosine in turns.
    for (int32_t x = 1; x < kGroupsEnd; x += 8) {
      const v128_t step = wasm_v128_load(f.turn + row + x);
      const v128_t low = wasm_u32x4_extend_low_u16x8(step);
      const v128_t high = wasm_u32x4_extend_high_u16x8(step);
      wasm_v128_store(steps + x - 1,
                      wasm_i32x4_shl(wasm_v128_and(wasm_i32x4_add(low, k), mask511), 1));
      wasm_v128_store(steps + x + 3,
                      wasm_i32x4_shl(wasm_v128_and(wasm_i32x4_add(high, k), mask511), 1));
    }
    // Texel positions, four pixels at a time: each load brings the cosine
    // and the sine of one pixel, and shuffles sort them.
    for (int32_t x = 1; x < kGroupsEnd; x += 4) {
      const v128_t r01 = wasm_f64x2_mul(zoom, wasm_v128_load(distance + x));
      const v128_t r23 = wasm_f64x2_mul(zoom, wasm_v128_load(distance + x + 2));
      const v128_t p0 = wasm_v128_load(turns + steps[x - 1]);
      const v128_t p1 = wasm_v128_load(turns + steps[x]);
      const v128_t p2 = wasm_v128_load(turns + steps[x + 1]);
      const v128_t p3 = wasm_v128_load(turns + steps[x + 2]);
      const v128_t u01 = rounded(wasm_f64x2_mul(r01, wasm_i64x2_shuffle(p0, p1, 0, 2)), half, whole);
      const v128_t u23 = rounded(wasm_f64x2_mul(r23, wasm_i64x2_shuffle(p2, p3, 0, 2)), half, whole);
      const v128_t v01 =
          rounded(wasm_f64x2_mul(r01, wasm_i64x2_shuffle(p0, p1, 1, 3)), quarter, whole);
      const v128_t v23 =
          rounded(wasm_f64x2_mul(r23, wasm_i64x2_shuffle(p2, p3, 1, 3)), quarter, whole);
      // The integers sit in the low 32 bits of each lane.
      const v128_t u = wasm_i32x4_shuffle(u01, u23, 0, 2, 4, 6);
      const v128_t v = wasm_i32x4_shuffle(v01, v23, 0, 2, 4, 6);
      // (u AND 255) << 8 OR (v AND 255), read at once: the lanes come out
      // as cheaply as a store and four loads would bring them back.
      const v128_t texel = wasm_v128_or(wasm_i32x4_shl(wasm_v128_and(u, mask255), 8),
                                        wasm_v128_and(v, mask255));
      pixels[x] = f.texture[wasm_i32x4_extract_lane(texel, 0)];
      pixels[x + 1] = f.texture[wasm_i32x4_extract_lane(texel, 1)];
      pixels[x + 2] = f.texture[wasm_i32x4_extract_lane(texel, 2)];
      pixels[x + 3] = f.texture[wasm_i32x4_extract_lane(texel, 3)];
    }
    for (int32_t x = kGroupsEnd; x <= 638; ++x) {
      const double r = zoom_value * distance[x];
      const int32_t a = (f.turn[row + x] + f.k) & 511;
      const int32_t u = nearest(r * f.cosine[a] + f.k / 2.0);
      const int32_t v = nearest(r * f.sine[a] + f.k / 4.0);
      pixels[x] = f.texture[(u & 255) << 8 | (v & 255)];
    }
  }
  draw_rotozoom_exact_pixels(f);
}

#else

void draw_rotozoom_simd128(const RotozoomFrame& f) { draw_rotozoom_scalar(f); }

#endif

}  // namespace vesk
