// The waves' noise eight lattice columns at a time. 32-bit lanes wrap and
// shift exactly as the scalar words do; the turbulence sums round halves to
// even like nearest().
#include "scenes/waves_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VESK_WAVES_AVX2 1
#endif

namespace vesk {

#if defined(VESK_WAVES_AVX2)

namespace {

// Computes a * 1024 + (b - a) * s, keeping the low 32 bits, so the result carries ten extra
// fraction bits: s = 512 gives 512 * (a + b), the midpoint times 1024.
__m256i mix(__m256i a, __m256i b, __m256i s) {
  return _mm256_add_epi32(_mm256_slli_epi32(a, 10), _mm256_mullo_epi32(_mm256_sub_epi32(b, a), s));
}

// Only the x product varies along a run; rest already holds the y and z products. Odd corners
// belong to the next x cell and so take fraction1.
__m256i corner(const NoiseCorners& c, int32_t e, __m256i fraction) {
  return _mm256_add_epi32(
      _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int32_t>(c.gx[e])), fraction),
      _mm256_set1_epi32(static_cast<int32_t>(c.rest[e])));
}

void noise_run(const NoiseCorners& c, const NoiseColumns& columns, int32_t begin, int32_t end,
               int32_t* noise) {
  const __m256i sy = _mm256_set1_epi32(static_cast<int32_t>(c.sy));
  const __m256i sz = _mm256_set1_epi32(static_cast<int32_t>(c.sz));
  // The last step may write up to seven columns past end. Runs go left to right, so the next run
  // overwrites them, and the row's padding takes the final spill: a run 128..161 writes through
  // column 167.
  for (int32_t u = begin; u < end; u += 8) {
    const __m256i f0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns.fraction0 + u));
    const __m256i f1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns.fraction1 + u));
    const __m256i sx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns.ease + u));
    const __m256i a0 = _mm256_srai_epi32(mix(corner(c, 0, f0), corner(c, 1, f1), sx), 20);
    const __m256i b0 = _mm256_srai_epi32(mix(corner(c, 2, f0), corner(c, 3, f1), sx), 20);
    const __m256i a1 = _mm256_srai_epi32(mix(corner(c, 4, f0), corner(c, 5, f1), sx), 20);
    const __m256i b1 = _mm256_srai_epi32(mix(corner(c, 6, f0), corner(c, 7, f1), sx), 20);
    // The y blends stay unshifted, so this one shift drops the scale of both blends, as in
    // noise().
    const __m256i n = _mm256_srai_epi32(mix(mix(a0, b0, sy), mix(a1, b1, sy), sz), 20);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(noise + u), n);
  }
}

void add_octave(int32_t* sum, const int32_t* noise, double weight) {
  const __m256d w = _mm256_set1_pd(weight);
  for (int32_t u = 0; u < kPaddedColumns; u += 4) {
    const __m256d s = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sum + u)));
    const __m256d n = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(noise + u)));
    // Rounding after each octave matches turbulence(): sum 3, noise -1, weight 0.5 gives 2.5,
    // stored as 2. The sum stays signed; field_row takes its absolute value.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sum + u),
                     _mm256_cvtpd_epi32(_mm256_add_pd(s, _mm256_mul_pd(n, w))));
  }
}

}  // namespace

// The field values go a column at a time: their table reads take the time.
WaveKernels avx2_wave_kernels() {
  return {noise_run, add_octave, plain_wave_kernels().field_row};
}

#else

// wave_kernels() names this function in every build without WebAssembly SIMD, so other processors
// need a definition too.
WaveKernels avx2_wave_kernels() { return plain_wave_kernels(); }

#endif

}  // namespace vesk
