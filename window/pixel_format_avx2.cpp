// The converters with AVX2, for processors that have it (checked once before
// this set is handed out). Leftover pixels go to the plain loop.
#include "window/pixel_format_variants.h"

#if defined(__AVX2__)

#include <immintrin.h>

namespace vesk::conversion {

namespace {

// The unaligned form is needed because the source promises no more than four-byte alignment.
inline __m256i load(const uint32_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}
inline __m128i load128(const uint32_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
inline void store(uint8_t* at, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v);
}
inline void store128(uint8_t* at, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
}
inline __m256i bits(uint32_t mask) { return _mm256_set1_epi32(static_cast<int32_t>(mask)); }

// Eight pixels into 16-bit values in the low halves of 32-bit lanes.
inline __m256i rgb565_lanes(__m256i p) {
  // Each channel is shifted straight to its place and then masked: red moves from bits 16-23 to
  // 8-15, and 0xF800 keeps its top five. 0xFF8040 gives 0xFC08, as in the plain loop.
  const __m256i r = _mm256_and_si256(_mm256_srli_epi32(p, 8), bits(0xF800));
  const __m256i g = _mm256_and_si256(_mm256_srli_epi32(p, 5), bits(0x7E0));
  const __m256i b = _mm256_and_si256(_mm256_srli_epi32(p, 3), bits(0x1F));
  return _mm256_or_si256(_mm256_or_si256(r, g), b);
}
inline __m256i bgr565_lanes(__m256i p) {
  // Blue has to go up by 8 to reach the high bits, while red's top five, bits 19 to 23, drop to 0
  // to 4.
  const __m256i b = _mm256_and_si256(_mm256_slli_epi32(p, 8), bits(0xF800));
  const __m256i g = _mm256_and_si256(_mm256_srli_epi32(p, 5), bits(0x7E0));
  const __m256i r = _mm256_and_si256(_mm256_srli_epi32(p, 19), bits(0x1F));
  return _mm256_or_si256(_mm256_or_si256(b, g), r);
}
inline __m256i rgb555_lanes(__m256i p) {
  // Red and green go one bit further down than in 565, which leaves bit 15 clear.
  const __m256i r = _mm256_and_si256(_mm256_srli_epi32(p, 9), bits(0x7C00));
  const __m256i g = _mm256_and_si256(_mm256_srli_epi32(p, 6), bits(0x3E0));
  const __m256i b = _mm256_and_si256(_mm256_srli_epi32(p, 3), bits(0x1F));
  return _mm256_or_si256(_mm256_or_si256(r, g), b);
}
inline __m256i bgr555_lanes(__m256i p) {
  const __m256i b = _mm256_and_si256(_mm256_slli_epi32(p, 7), bits(0x7C00));
  const __m256i g = _mm256_and_si256(_mm256_srli_epi32(p, 6), bits(0x3E0));
  const __m256i r = _mm256_and_si256(_mm256_srli_epi32(p, 19), bits(0x1F));
  return _mm256_or_si256(_mm256_or_si256(b, g), r);
}

// The lane function and the plain loop must name the same format, otherwise colours would change
// where the last full group ends.
template <__m256i (*lanes)(__m256i), void (*rest)(const uint32_t*, void*, int32_t)>
void convert16(const uint32_t* source, void* destination, int32_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i a = lanes(load(source + i));
    const __m256i b = lanes(load(source + i + 8));
    // The pack works within 128-bit halves; put the quarters back in order.
    const __m256i packed = _mm256_packus_epi32(a, b);
    // After the pack the quarters hold a0-3, b0-3, a4-7, b4-7, and 0xD8 takes them in the order 0,
    // 2, 1, 3. The pack saturates at 0xFFFF, which no lane exceeds, so no value is altered.
    store(out + 2 * i, _mm256_permute4x64_epi64(packed, 0xD8));
  }
  // Of 37 pixels two groups cover 32 and five are left; of 640 none are, and the plain loop does
  // nothing with a count of 0.
  rest(source + i, out + 2 * i, count - i);
}

void avx2_bgr32(const uint32_t* source, void* destination, int32_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  // Indices count within each 128-bit half, hence the pattern written twice. A -1 writes zero,
  // which clears the top byte as plain_bgr32() does.
  const __m256i order = _mm256_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1,
                                         2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) store(out + 4 * i, _mm256_shuffle_epi8(load(source + i), order));
  plain_bgr32(source + i, out + 4 * i, count - i);
}

// Four pixels to twelve bytes in a row, by a byte shuffle; bytes 12..15 are 0.
template <bool reversed>
inline __m128i pack24(__m128i p) {
  // A pixel lies in memory as blue, green, red, top byte, so indices 3, 7, 11 and 15 are left out.
  // The zeros at the end let convert24() join neighbours with OR.
  const __m128i order =
      reversed ? _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
               : _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  return _mm_shuffle_epi8(p, order);
}

template <bool reversed, void (*rest)(const uint32_t*, void*, int32_t)>
void convert24(const uint32_t* source, void* destination, int32_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  int32_t i = 0;
  // Sixteen pixels make 48 bytes, exactly three stores, so nothing is written beyond the group's
  // own output.
  for (; i + 16 <= count; i += 16) {
    const __m128i a = pack24<reversed>(load128(source + i));
    const __m128i b = pack24<reversed>(load128(source + i + 4));
    const __m128i c = pack24<reversed>(load128(source + i + 8));
    const __m128i d = pack24<reversed>(load128(source + i + 12));
    // The twelve-byte pieces close up across the stores: all of a with 4 bytes of b, then the
    // other 8 of b with 8 of c, then the last 4 of c with all of d.
    store128(out + 3 * i, _mm_or_si128(a, _mm_slli_si128(b, 12)));
    store128(out + 3 * i + 16, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
    store128(out + 3 * i + 32, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
  }
  rest(source + i, out + 3 * i, count - i);
}

// Indexed like kPixelFormats. rgb32 needs no rearranging and shares the plain copy.
constexpr ConverterSet kAvx2{
    "avx2",
    {copy_rgb32, avx2_bgr32, convert24<false, plain_rgb24>, convert24<true, plain_bgr24>,
     convert16<rgb565_lanes, plain_rgb565>, convert16<bgr565_lanes, plain_bgr565>,
     convert16<rgb555_lanes, plain_rgb555>, convert16<bgr555_lanes, plain_bgr555>}};

}  // namespace

// The processor is not checked here; avx2_converters() does that before it calls.
const ConverterSet* avx2_set() { return &kAvx2; }

}  // namespace vesk::conversion

#else

namespace vesk::conversion {
// Keeps the function defined in a build without AVX2; the null makes fastest_converters() go on to
// the next set.
const ConverterSet* avx2_set() { return nullptr; }
}  // namespace vesk::conversion

#endif
