// The waves' noise in WebAssembly's 128-bit vectors, shaped like the AVX2
// kernels: four lattice columns at a time. 32-bit lanes wrap and shift
// exactly as the scalar words do; the turbulence sums round halves to even
// like nearest(), two columns to a vector of doubles.
#include "scenes/waves_kernels.h"

#include <cstdlib>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace vesk {

#if defined(__wasm_simd128__)

namespace {

v128_t mix(v128_t a, v128_t b, v128_t s) {
  return wasm_i32x4_add(wasm_i32x4_shl(a, 10), wasm_i32x4_mul(wasm_i32x4_sub(b, a), s));
}

void noise_run(const NoiseCorners& c, const NoiseColumns& columns, int32_t begin, int32_t end,
               int32_t* noise) {
  v128_t gx[8];
  v128_t rest[8];
  for (int32_t e = 0; e < 8; ++e) {
    gx[e] = wasm_i32x4_splat(static_cast<int32_t>(c.gx[e]));
    rest[e] = wasm_i32x4_splat(static_cast<int32_t>(c.rest[e]));
  }
  const v128_t sy = wasm_i32x4_splat(static_cast<int32_t>(c.sy));
  const v128_t sz = wasm_i32x4_splat(static_cast<int32_t>(c.sz));
  auto corner = [&](int32_t e, v128_t fraction) {
    return wasm_i32x4_add(wasm_i32x4_mul(gx[e], fraction), rest[e]);
  };
  for (int32_t u = begin; u < end; u += 4) {
    const v128_t f0 = wasm_v128_load(columns.fraction0 + u);
    const v128_t f1 = wasm_v128_load(columns.fraction1 + u);
    const v128_t sx = wasm_v128_load(columns.ease + u);
    const v128_t a0 = wasm_i32x4_shr(mix(corner(0, f0), corner(1, f1), sx), 20);
    const v128_t b0 = wasm_i32x4_shr(mix(corner(2, f0), corner(3, f1), sx), 20);
    const v128_t a1 = wasm_i32x4_shr(mix(corner(4, f0), corner(5, f1), sx), 20);
    const v128_t b1 = wasm_i32x4_shr(mix(corner(6, f0), corner(7, f1), sx), 20);
    wasm_v128_store(noise + u, wasm_i32x4_shr(mix(mix(a0, b0, sy), mix(a1, b1, sy), sz), 20));
  }
}

// nearest(sum + noise x weight) of the two columns in the low lanes of each.
v128_t rounded_sum(v128_t sum, v128_t noise, v128_t weight) {
  const v128_t product = wasm_f64x2_mul(wasm_f64x2_convert_low_i32x4(noise), weight);
  const v128_t total = wasm_f64x2_add(wasm_f64x2_convert_low_i32x4(sum), product);
  // An integer well inside the 32-bit range: the conversion is exact.
  return wasm_i32x4_trunc_sat_f64x2_zero(wasm_f64x2_nearest(total));
}

void add_octave(int32_t* sum, const int32_t* noise, double weight) {
  const v128_t w = wasm_f64x2_splat(weight);
  for (int32_t u = 0; u < kPaddedColumns; u += 4) {
    const v128_t s = wasm_v128_load(sum + u);
    const v128_t n = wasm_v128_load(noise + u);
    const v128_t low = rounded_sum(s, n, w);
    const v128_t high = rounded_sum(wasm_i32x4_shuffle(s, s, 2, 3, 0, 1),
                                    wasm_i32x4_shuffle(n, n, 2, 3, 0, 1), w);
    wasm_v128_store(sum + u, wasm_i32x4_shuffle(low, high, 0, 1, 4, 5));
  }
}

// Rounded to the nearest integer, halves to even: the two in the low lanes.
v128_t nearest_pair(v128_t value) {
  // Well inside the 32-bit range: the conversion is exact.
  return wasm_i32x4_trunc_sat_f64x2_zero(wasm_f64x2_nearest(value));
}

// The wave indices of four lattice columns, the rounding two at a time;
// the products are table reads, column by column.
void field_row(const FieldRow& r) {
  const v128_t row_part = wasm_f64x2_splat(r.row_part);
  const v128_t row_offset = wasm_f64x2_splat(r.row_offset);
  const v128_t row_divisor = wasm_f64x2_splat(r.row_divisor);
  const v128_t column_divisor = wasm_f64x2_splat(r.column_divisor);
  const v128_t fifty = wasm_f64x2_splat(50.0);
  const v128_t mask = wasm_i32x4_splat(1023);
  auto row_indices = [&](v128_t n) {
    return nearest_pair(wasm_f64x2_sub(wasm_f64x2_add(row_part, wasm_f64x2_div(n, row_divisor)),
                                       row_offset));
  };
  auto column_indices = [&](v128_t n, v128_t four_u) {
    return nearest_pair(
        wasm_f64x2_add(wasm_f64x2_sub(wasm_f64x2_div(n, column_divisor), four_u), fifty));
  };
  int32_t u = 0;
  for (; u + 4 <= kLatticeColumns; u += 4) {
    const v128_t n = wasm_i32x4_abs(wasm_v128_load(r.turbulence + u));
    const v128_t n_high = wasm_i32x4_shuffle(n, n, 2, 3, 0, 1);
    const v128_t low = wasm_f64x2_convert_low_i32x4(n);
    const v128_t high = wasm_f64x2_convert_low_i32x4(n_high);
    const v128_t four_u = wasm_i32x4_make(4 * u, 4 * u + 4, 4 * u + 8, 4 * u + 12);
    const v128_t four_u_high = wasm_i32x4_shuffle(four_u, four_u, 2, 3, 0, 1);
    const v128_t rows = wasm_v128_and(
        wasm_i32x4_shuffle(row_indices(low), row_indices(high), 0, 1, 4, 5), mask);
    const v128_t columns = wasm_v128_and(
        wasm_i32x4_shuffle(column_indices(low, wasm_f64x2_convert_low_i32x4(four_u)),
                           column_indices(high, wasm_f64x2_convert_low_i32x4(four_u_high)), 0,
                           1, 4, 5),
        mask);
    alignas(16) int32_t row_at[4];
    alignas(16) int32_t column_at[4];
    wasm_v128_store(row_at, rows);
    wasm_v128_store(column_at, columns);
    for (int32_t k = 0; k < 4; ++k) {
      r.field[2 * (u + k)] = std::abs(r.wave[column_at[k]] * r.wave[row_at[k]]) >> 8;
    }
  }
  for (; u < kLatticeColumns; ++u) r.field[2 * u] = bent_waves(r, u, std::abs(r.turbulence[u]));
}

}  // namespace

WaveKernels simd128_wave_kernels() { return {noise_run, add_octave, field_row}; }

#else

WaveKernels simd128_wave_kernels() { return plain_wave_kernels(); }

#endif

}  // namespace vesk
