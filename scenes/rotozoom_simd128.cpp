// The rotozoom in WebAssembly's 128-bit vectors: two pixels' angles at once,
// and each pixel's u and v side by side, as the SSE2 path does. f64x2.nearest
// rounds halves to even like nearest(), and every value stays inside the
// 32-bit range, where the conversion after it is exact.
#include "scenes/rotozoom_kernels.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace vesk {

#if defined(__wasm_simd128__)

namespace {
constexpr int32_t kWidth = 640;

// Rounded to the nearest integer, halves to even, in lanes 0 and 1.
v128_t rounded(v128_t x) { return wasm_i32x4_trunc_sat_f64x2_zero(wasm_f64x2_nearest(x)); }
}  // namespace

void draw_rotozoom_simd128(const RotozoomFrame& f) {
  const double zoom = 1.8 + f.sine[(static_cast<uint32_t>(f.k) * 3u) & 511];
  const v128_t k = wasm_f64x2_splat(static_cast<double>(f.k));
  const v128_t drift = wasm_f64x2_make(f.k / 2.0, f.k / 4.0);
  const v128_t mask511 = wasm_i32x4_splat(511);
  const double* angle = f.angle;
  const double* distance = f.distance;
  const double* turns = f.turns;
  const uint32_t* texture = f.texture;
  uint32_t* pixels = f.pixels;
  for (int32_t y = 1; y <= 478; ++y) {
    // Columns 1..638: an even count, two at a time.
    for (int32_t x = 1; x <= 638; x += 2) {
      const int32_t i = y * kWidth + x;
      const v128_t turn =
          wasm_v128_and(rounded(wasm_f64x2_add(wasm_v128_load(angle + i), k)), mask511);
      const int32_t a0 = wasm_i32x4_extract_lane(turn, 0);
      const int32_t a1 = wasm_i32x4_extract_lane(turn, 1);
      const v128_t uv0 = rounded(wasm_f64x2_add(
          wasm_f64x2_mul(wasm_f64x2_splat(zoom * distance[i]), wasm_v128_load(turns + 2 * a0)),
          drift));
      const v128_t uv1 = rounded(wasm_f64x2_add(
          wasm_f64x2_mul(wasm_f64x2_splat(zoom * distance[i + 1]), wasm_v128_load(turns + 2 * a1)),
          drift));
      // Lanes u0 v0 u1 v1: each texel's row and column at once.
      const v128_t uv = wasm_v128_and(wasm_i32x4_shuffle(uv0, uv1, 0, 1, 4, 5), wasm_i32x4_splat(255));
      pixels[i] = texture[wasm_i32x4_extract_lane(uv, 0) << 8 | wasm_i32x4_extract_lane(uv, 1)];
      pixels[i + 1] = texture[wasm_i32x4_extract_lane(uv, 2) << 8 | wasm_i32x4_extract_lane(uv, 3)];
    }
  }
}

#else

void draw_rotozoom_simd128(const RotozoomFrame& f) { draw_rotozoom_scalar(f); }

#endif

}  // namespace vesk
