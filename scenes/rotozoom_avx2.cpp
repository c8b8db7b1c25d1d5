// The rotozoom four pixels at a time. The vector conversions round halves to
// even like nearest(), and every value stays inside the 32-bit range.
#include "scenes/rotozoom_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VESK_ROTOZOOM_AVX2 1
#endif

namespace vesk {

#if defined(VESK_ROTOZOOM_AVX2)

namespace {
constexpr int32_t kWidth = 640;
}  // namespace

void draw_rotozoom_avx2(const RotozoomFrame& f) {
  const double zoom_value = 1.8 + f.sine[(static_cast<uint32_t>(f.k) * 3u) & 511];
  const __m256d zoom = _mm256_set1_pd(zoom_value);
  const __m256d k = _mm256_set1_pd(static_cast<double>(f.k));
  const __m256d half = _mm256_set1_pd(f.k / 2.0);
  const __m256d quarter = _mm256_set1_pd(f.k / 4.0);
  const __m128i mask511 = _mm_set1_epi32(511);
  const __m128i mask255 = _mm_set1_epi32(255);
  alignas(16) int32_t turn[4];
  alignas(16) int32_t index[4];
  for (int32_t y = 1; y <= 478; ++y) {
    // Columns 1..636 in groups of four, then 637 and 638.
    int32_t x = 1;
    for (; x + 4 <= 639; x += 4) {
      const int32_t i = y * kWidth + x;
      const __m256d r = _mm256_mul_pd(zoom, _mm256_loadu_pd(f.distance + i));
      _mm_store_si128(reinterpret_cast<__m128i*>(turn),
                      _mm_and_si128(_mm256_cvtpd_epi32(_mm256_add_pd(_mm256_loadu_pd(f.angle + i), k)),
                                    mask511));
      // Table loads beat the gather instructions: each load brings the
      // cosine and the sine of one pixel, and two unpacks sort them.
      const __m256d even = _mm256_set_m128d(_mm_load_pd(f.turns + 2 * turn[2]),
                                            _mm_load_pd(f.turns + 2 * turn[0]));
      const __m256d odd = _mm256_set_m128d(_mm_load_pd(f.turns + 2 * turn[3]),
                                           _mm_load_pd(f.turns + 2 * turn[1]));
      const __m256d cosines = _mm256_unpacklo_pd(even, odd);
      const __m256d sines = _mm256_unpackhi_pd(even, odd);
      const __m128i u = _mm256_cvtpd_epi32(_mm256_add_pd(_mm256_mul_pd(r, cosines), half));
      const __m128i v = _mm256_cvtpd_epi32(_mm256_add_pd(_mm256_mul_pd(r, sines), quarter));
      _mm_store_si128(reinterpret_cast<__m128i*>(index),
                      _mm_or_si128(_mm_slli_epi32(_mm_and_si128(u, mask255), 8),
                                   _mm_and_si128(v, mask255)));
      f.pixels[i] = f.texture[index[0]];
      f.pixels[i + 1] = f.texture[index[1]];
      f.pixels[i + 2] = f.texture[index[2]];
      f.pixels[i + 3] = f.texture[index[3]];
    }
    for (; x <= 638; ++x) {
      const int32_t i = y * kWidth + x;
      const double r = zoom_value * f.distance[i];
      const int32_t a = _mm_cvtsd_si32(_mm_set_sd(f.angle[i] + f.k)) & 511;
      const int32_t u = _mm_cvtsd_si32(_mm_set_sd(r * f.cosine[a] + f.k / 2.0));
      const int32_t v = _mm_cvtsd_si32(_mm_set_sd(r * f.sine[a] + f.k / 4.0));
      f.pixels[i] = f.texture[(u & 255) * 256 + (v & 255)];
    }
  }
}

#else

void draw_rotozoom_avx2(const RotozoomFrame& f) { draw_rotozoom_scalar(f); }

#endif

}  // namespace vesk
