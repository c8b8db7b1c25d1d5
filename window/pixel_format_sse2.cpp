// The converters with SSE2, which every x86-64 processor has. Each takes a
// group of pixels per step and leaves the rest of the row to the plain loop;
// a pixel's value never depends on where it falls. The reversed 32- and
// 24-bit orders are grouped too: pixel by pixel they cost several frame copies.
#include "window/pixel_format_variants.h"

#if defined(__SSE2__)

#include <emmintrin.h>

namespace vesk::conversion {

namespace {

inline __m128i load(const uint32_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
inline void store(uint8_t* at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v); }
inline __m128i bits(uint32_t mask) { return _mm_set1_epi32(static_cast<int32_t>(mask)); }

// Four pixels into 16-bit values in the low halves of 32-bit lanes.
inline __m128i rgb565_lanes(__m128i p) {
  const __m128i r = _mm_and_si128(_mm_srli_epi32(p, 8), bits(0xF800));
  const __m128i g = _mm_and_si128(_mm_srli_epi32(p, 5), bits(0x7E0));
  const __m128i b = _mm_and_si128(_mm_srli_epi32(p, 3), bits(0x1F));
  return _mm_or_si128(_mm_or_si128(r, g), b);
}
inline __m128i bgr565_lanes(__m128i p) {
  const __m128i b = _mm_and_si128(_mm_slli_epi32(p, 8), bits(0xF800));
  const __m128i g = _mm_and_si128(_mm_srli_epi32(p, 5), bits(0x7E0));
  const __m128i r = _mm_and_si128(_mm_srli_epi32(p, 19), bits(0x1F));
  return _mm_or_si128(_mm_or_si128(b, g), r);
}
inline __m128i rgb555_lanes(__m128i p) {
  const __m128i r = _mm_and_si128(_mm_srli_epi32(p, 9), bits(0x7C00));
  const __m128i g = _mm_and_si128(_mm_srli_epi32(p, 6), bits(0x3E0));
  const __m128i b = _mm_and_si128(_mm_srli_epi32(p, 3), bits(0x1F));
  return _mm_or_si128(_mm_or_si128(r, g), b);
}
inline __m128i bgr555_lanes(__m128i p) {
  const __m128i b = _mm_and_si128(_mm_slli_epi32(p, 7), bits(0x7C00));
  const __m128i g = _mm_and_si128(_mm_srli_epi32(p, 6), bits(0x3E0));
  const __m128i r = _mm_and_si128(_mm_srli_epi32(p, 19), bits(0x1F));
  return _mm_or_si128(_mm_or_si128(b, g), r);
}

// SSE2 packs 32-bit lanes to 16 bits only with signed saturation: shift the
// 0..0xFFFF values into the signed range and back.
inline __m128i pack_unsigned16(__m128i a, __m128i b) {
  const __m128i bias = bits(0x8000);
  const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(a, bias), _mm_sub_epi32(b, bias));
  return _mm_xor_si128(packed, _mm_set1_epi16(static_cast<int16_t>(0x8000)));
}

template <__m128i (*lanes)(__m128i), bool full_range, void (*rest)(const uint32_t*, void*, int32_t)>
void convert16(const uint32_t* source, void* destination, int32_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i a = lanes(load(source + i));
    const __m128i b = lanes(load(source + i + 4));
    store(out + 2 * i, full_range ? pack_unsigned16(a, b) : _mm_packs_epi32(a, b));
  }
  rest(source + i, out + 2 * i, count - i);
}

// Four pixels to their twelve low bytes b, g, r in a row; bytes 12..15 are 0.
inline __m128i pack24(__m128i p) {
  const __m128i low = _mm_and_si128(p, _mm_set1_epi64x(0xFFFFFF));
  const __m128i high = _mm_and_si128(_mm_srli_epi64(p, 8), _mm_set1_epi64x(0xFFFFFF000000));
  const __m128i six = _mm_or_si128(low, high);  // six bytes in each 64-bit half
  const __m128i first = _mm_and_si128(six, _mm_set_epi64x(0, -1));
  const __m128i second = _mm_srli_si128(_mm_and_si128(six, _mm_set_epi64x(-1, 0)), 2);
  return _mm_or_si128(first, second);
}

// Red and blue trade places; the top byte becomes 0.
inline __m128i swap_red_blue(__m128i p) {
  const __m128i r = _mm_and_si128(_mm_srli_epi32(p, 16), bits(0xFF));
  const __m128i g = _mm_and_si128(p, bits(0xFF00));
  const __m128i b = _mm_and_si128(_mm_slli_epi32(p, 16), bits(0xFF0000));
  return _mm_or_si128(_mm_or_si128(r, g), b);
}

inline __m128i same(__m128i p) { return p; }

void sse2_bgr32(const uint32_t* source, void* destination, int32_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) store(out + 4 * i, swap_red_blue(load(source + i)));
  plain_bgr32(source + i, out + 4 * i, count - i);
}

template <__m128i (*order)(__m128i), void (*rest)(const uint32_t*, void*, int32_t)>
void convert24(const uint32_t* source, void* destination, int32_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i a = pack24(order(load(source + i)));
    const __m128i b = pack24(order(load(source + i + 4)));
    const __m128i c = pack24(order(load(source + i + 8)));
    const __m128i d = pack24(order(load(source + i + 12)));
    store(out + 3 * i, _mm_or_si128(a, _mm_slli_si128(b, 12)));
    store(out + 3 * i + 16, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
    store(out + 3 * i + 32, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
  }
  rest(source + i, out + 3 * i, count - i);
}

constexpr ConverterSet kSse2{
    "sse2",
    {copy_rgb32, sse2_bgr32, convert24<same, plain_rgb24>, convert24<swap_red_blue, plain_bgr24>,
     convert16<rgb565_lanes, true, plain_rgb565>, convert16<bgr565_lanes, true, plain_bgr565>,
     convert16<rgb555_lanes, false, plain_rgb555>, convert16<bgr555_lanes, false, plain_bgr555>}};

}  // namespace

const ConverterSet* sse2_set() { return &kSse2; }

}  // namespace vesk::conversion

#else

namespace vesk::conversion {
const ConverterSet* sse2_set() { return nullptr; }
}  // namespace vesk::conversion

#endif
