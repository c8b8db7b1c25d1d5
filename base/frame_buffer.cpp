/*
 * Writes and fades the pixels of the 640 x 480 buffer. Clearing and filling keep to the area that
 * plot() can reach, while the two fade passes go over the whole buffer, border included. Each fade
 * pass has two routes: a negative level goes through the one-pixel rule word by word, and any
 * other level is capped at 255 and handed to a shared loop that works on several pixels at once
 * where the processor allows it.
 */
#include "base/frame_buffer.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace vesk {

namespace {

// Nothing is masked here: a channel outside 0..255 runs into the bits above its own, so a caller
// that wants separate channels clamps them first.
uint32_t pack(int64_t red, int64_t green, int64_t blue) {
  return (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) |
         static_cast<uint32_t>(blue);
}

// For a level of 0..255 both passes are byte-wise: a saturating subtract or a
// minimum on each channel byte, with the top byte cleared. Levels above 255
// act like 255 (subtract everything, limit nothing).
template <class ChannelOp, class PixelOp>
void fade_all(uint32_t* pixels, uint8_t level, ChannelOp vector_op, PixelOp pixel_op) {
  // Both loops share this index: the plain loop at the end takes up where the vector loop stops,
  // or does the whole buffer when there is none.
  int32_t i = 0;
#if defined(__SSE2__)
  // The level is repeated in the three colour bytes: 16 becomes 0x00101010.
  const __m128i levels = _mm_set1_epi32(static_cast<int32_t>(level * 0x010101u));
  const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
  for (; i + 16 <= kScreenPixels; i += 16) {
    __m128i* p = reinterpret_cast<__m128i*>(pixels + i);
    // The aligned loads and stores rely on the 64-byte alignment of the pixels array.
    __m128i a = _mm_load_si128(p);
    __m128i b = _mm_load_si128(p + 1);
    __m128i c = _mm_load_si128(p + 2);
    __m128i d = _mm_load_si128(p + 3);
    _mm_store_si128(p, _mm_and_si128(vector_op(a, levels), rgb));
    _mm_store_si128(p + 1, _mm_and_si128(vector_op(b, levels), rgb));
    _mm_store_si128(p + 2, _mm_and_si128(vector_op(c, levels), rgb));
    _mm_store_si128(p + 3, _mm_and_si128(vector_op(d, levels), rgb));
  }
#elif defined(__wasm_simd128__)
  const v128_t levels = wasm_i32x4_splat(static_cast<int32_t>(level * 0x010101u));
  const v128_t rgb = wasm_i32x4_splat(0x00FFFFFF);
  for (; i + 4 <= kScreenPixels; i += 4) {
    uint32_t* p = pixels + i;
    wasm_v128_store(p, wasm_v128_and(vector_op(wasm_v128_load(p), levels), rgb));
  }
#else
  (void)vector_op;
#endif
  for (; i < kScreenPixels; ++i) pixels[i] = pixel_op(pixels[i]);
}

}  // namespace

// With level 32, 0x00403010 becomes 0x00201000: blue would fall to -16 and stops at 0. The signed
// 64-bit channels are what let it go below 0 before the floor is applied.
uint32_t darken_pixel(uint32_t pixel, int32_t fade_level) {
  int64_t red = static_cast<int64_t>((pixel >> 16) & 255) - fade_level;
  int64_t green = static_cast<int64_t>((pixel >> 8) & 255) - fade_level;
  int64_t blue = static_cast<int64_t>(pixel & 255) - fade_level;
  return pack(std::max<int64_t>(red, 0), std::max<int64_t>(green, 0), std::max<int64_t>(blue, 0));
}

// With level 32, 0x00403010 becomes 0x00202010: red and green come down to 32, and blue, already
// lower, stays.
uint32_t limit_pixel(uint32_t pixel, int32_t fade_level) {
  int64_t red = (pixel >> 16) & 255;
  int64_t green = (pixel >> 8) & 255;
  int64_t blue = pixel & 255;
  if (fade_level < red) red = fade_level;
  if (fade_level < green) green = fade_level;
  if (fade_level < blue) blue = fade_level;
  return pack(red, green, blue);
}

void FrameBuffer::clear() {
  for (int32_t y = 1; y <= 478; ++y) {
    std::memset(&pixels[y * kScreenWidth + 1], 0, 638 * sizeof(uint32_t));
  }
}

void FrameBuffer::fill_rectangle(int32_t x, int32_t y, int32_t width, int32_t height,
                                 int32_t red, int32_t green, int32_t blue) {
  const uint32_t colour = pack(red, green, blue);
  // The part of the rectangle that plot() would keep.
  const int64_t left = std::max<int64_t>(x, 1);
  // The sum is taken in 64 bits so that a large x plus width cannot overflow. With x = -5 and
  // width = 10 the columns are -5..4, of which 1..4 are filled.
  const int64_t right = std::min<int64_t>(static_cast<int64_t>(x) + width - 1, 638);
  const int64_t top = std::max<int64_t>(y, 1);
  const int64_t bottom = std::min<int64_t>(static_cast<int64_t>(y) + height - 1, 478);
  // An empty or fully clipped width would give std::fill a reversed range. An empty height needs
  // no such test, as the row loop then does not run.
  if (left > right) return;
  for (int64_t row = top; row <= bottom; ++row) {
    uint32_t* line = &pixels[row * kScreenWidth];
    std::fill(line + left, line + right + 1, colour);
  }
}

void FrameBuffer::darkening_fade_pass(int32_t fade_level) {
  if (fade_level < 0) {
    for (uint32_t& p : pixels) p = darken_pixel(p, fade_level);
    return;
  }
  // Capping comes before the cast, which would otherwise wrap: 256 would become 0 and fade
  // nothing.
  const uint8_t level = static_cast<uint8_t>(std::min(fade_level, 255));
#if defined(__SSE2__)
  auto op = [](__m128i p, __m128i l) { return _mm_subs_epu8(p, l); };
#elif defined(__wasm_simd128__)
  auto op = [](v128_t p, v128_t l) { return wasm_u8x16_sub_sat(p, l); };
#else
  auto op = nullptr;
#endif
  fade_all(pixels.data(), level, op, [level](uint32_t p) { return darken_pixel(p, level); });
}

void FrameBuffer::limiting_fade_pass(int32_t fade_level) {
  if (fade_level < 0) {
    for (uint32_t& p : pixels) p = limit_pixel(p, fade_level);
    return;
  }
  const uint8_t level = static_cast<uint8_t>(std::min(fade_level, 255));
#if defined(__SSE2__)
  auto op = [](__m128i p, __m128i l) { return _mm_min_epu8(p, l); };
#elif defined(__wasm_simd128__)
  auto op = [](v128_t p, v128_t l) { return wasm_u8x16_min(p, l); };
#else
  auto op = nullptr;
#endif
  fade_all(pixels.data(), level, op, [level](uint32_t p) { return limit_pixel(p, level); });
}

}  // namespace vesk
