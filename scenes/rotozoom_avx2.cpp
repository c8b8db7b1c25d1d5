// The rotozoom eight pixels at a time. The vector conversions round halves to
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

// Each row in three passes, so that no pass waits on another's long chain of
// dependent steps: the table steps of the row, then the texel positions,
// then the texture reads. Columns 1..632 go in groups of eight, 633..638 one
// by one.
void draw_rotozoom_avx2(const RotozoomFrame& f) {
  const double zoom_value = 1.8 + f.sine[(static_cast<uint32_t>(f.k) * 3u) & 511];
  const __m256d zoom = _mm256_set1_pd(zoom_value);
  const __m256d half = _mm256_set1_pd(f.k / 2.0);
  const __m256d quarter = _mm256_set1_pd(f.k / 4.0);
  const __m256i k = _mm256_set1_epi32(f.k);
  const __m256i mask511 = _mm256_set1_epi32(511);
  const auto* const turns = reinterpret_cast<const uint8_t*>(f.turns);
  const auto pair = [turns](int32_t offset) {
    return _mm_load_pd(reinterpret_cast<const double*>(turns + offset));
  };
  // Byte shuffles that put the low byte of lane n at byte 2n (v) or 2n + 1
  // (u), for pixels 0..3 of a group (low) or 4..7 (high).
  const __m128i pick_v_low = _mm_setr_epi8(0, -1, 4, -1, 8, -1, 12, -1, -1, -1, -1, -1, -1, -1,
                                           -1, -1);
  const __m128i pick_u_low = _mm_setr_epi8(-1, 0, -1, 4, -1, 8, -1, 12, -1, -1, -1, -1, -1, -1,
                                           -1, -1);
  const __m128i pick_v_high = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 0, -1, 4, -1, 8, -1,
                                            12, -1);
  const __m128i pick_u_high = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1, 4, -1, 8,
                                            -1, 12);
  alignas(32) int32_t offsets[kWidth];
  alignas(32) uint16_t texels[kWidth];
  constexpr int32_t kGroupsEnd = 633;
  for (int32_t y = 1; y <= 478; ++y) {
    const int32_t row = y * kWidth;
    const double* const distance = distance_row(f.distance, y);
    // The table step of each pixel, as the byte offset of its cosine and
    // sine in turns.
    for (int32_t x = 1; x < kGroupsEnd; x += 8) {
      const __m256i step = _mm256_cvtepu16_epi32(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.turn + row + x)));
      _mm256_store_si256(reinterpret_cast<__m256i*>(offsets + x - 1),
                         _mm256_slli_epi32(_mm256_and_si256(_mm256_add_epi32(step, k), mask511),
                                           4));
    }
    // Texel positions. Each load brings the cosine and the sine of one
    // pixel, and two unpacks sort them (table loads beat the gathers).
    for (int32_t x = 1; x < kGroupsEnd; x += 8) {
      const int32_t* o = offsets + x - 1;
      const __m256d r0 = _mm256_mul_pd(zoom, _mm256_loadu_pd(distance + x));
      const __m256d r1 = _mm256_mul_pd(zoom, _mm256_loadu_pd(distance + x + 4));
      const __m256d e0 = _mm256_set_m128d(pair(o[2]), pair(o[0]));
      const __m256d o0 = _mm256_set_m128d(pair(o[3]), pair(o[1]));
      const __m256d e1 = _mm256_set_m128d(pair(o[6]), pair(o[4]));
      const __m256d o1 = _mm256_set_m128d(pair(o[7]), pair(o[5]));
      const __m128i u0 = _mm256_cvtpd_epi32(
          _mm256_add_pd(_mm256_mul_pd(r0, _mm256_unpacklo_pd(e0, o0)), half));
      const __m128i v0 = _mm256_cvtpd_epi32(
          _mm256_add_pd(_mm256_mul_pd(r0, _mm256_unpackhi_pd(e0, o0)), quarter));
      const __m128i u1 = _mm256_cvtpd_epi32(
          _mm256_add_pd(_mm256_mul_pd(r1, _mm256_unpacklo_pd(e1, o1)), half));
      const __m128i v1 = _mm256_cvtpd_epi32(
          _mm256_add_pd(_mm256_mul_pd(r1, _mm256_unpackhi_pd(e1, o1)), quarter));
      // (u AND 255) << 8 OR (v AND 255): the low byte of v, then that of u.
      const __m128i position = _mm_or_si128(
          _mm_or_si128(_mm_shuffle_epi8(v0, pick_v_low), _mm_shuffle_epi8(u0, pick_u_low)),
          _mm_or_si128(_mm_shuffle_epi8(v1, pick_v_high), _mm_shuffle_epi8(u1, pick_u_high)));
      _mm_store_si128(reinterpret_cast<__m128i*>(texels + x - 1), position);
    }
    uint32_t* const pixels = f.pixels + row;
    for (int32_t x = 1; x < kGroupsEnd; ++x) pixels[x] = f.texture[texels[x - 1]];
    for (int32_t x = kGroupsEnd; x <= 638; ++x) {
      const double r = zoom_value * distance[x];
      const int32_t a = (f.turn[row + x] + f.k) & 511;
      const int32_t u = _mm_cvtsd_si32(_mm_set_sd(r * f.cosine[a] + f.k / 2.0));
      const int32_t v = _mm_cvtsd_si32(_mm_set_sd(r * f.sine[a] + f.k / 4.0));
      pixels[x] = f.texture[(u & 255) * 256 + (v & 255)];
    }
  }
  draw_rotozoom_exact_pixels(f);
}

#else

void draw_rotozoom_avx2(const RotozoomFrame& f) { draw_rotozoom_scalar(f); }

#endif

}  // namespace vesk
