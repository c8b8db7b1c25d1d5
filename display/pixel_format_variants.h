#pragma once
// The converters behind each set, for the vector variants that share the
// plain per-pixel code for the pixels left over after their groups.

#include <bit>
#include <cstdint>
#include <cstring>

#include "display/pixel_format.h"

namespace vesk::conversion {

inline void store16(uint8_t* at, uint32_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    const uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(at, &v, 2);
  } else {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
  }
}

inline void store32(uint8_t* at, uint32_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &value, 4);
  } else {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
  }
}

// The value of one pixel in each 16-bit format.
inline uint32_t rgb565_pixel(uint32_t p) {
  const uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  return ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3);
}
inline uint32_t bgr565_pixel(uint32_t p) {
  const uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  return ((b & 0xF8) << 8) | ((g & 0xFC) << 3) | (r >> 3);
}
inline uint32_t rgb555_pixel(uint32_t p) {
  const uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  return ((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3);
}
inline uint32_t bgr555_pixel(uint32_t p) {
  const uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  return ((b & 0xF8) << 7) | ((g & 0xF8) << 2) | (r >> 3);
}

// Pixel by pixel, as the table says.
void copy_rgb32(const uint32_t* source, void* destination, int32_t count);
void plain_bgr32(const uint32_t* source, void* destination, int32_t count);
void plain_rgb24(const uint32_t* source, void* destination, int32_t count);
void plain_bgr24(const uint32_t* source, void* destination, int32_t count);
void plain_rgb565(const uint32_t* source, void* destination, int32_t count);
void plain_bgr565(const uint32_t* source, void* destination, int32_t count);
void plain_rgb555(const uint32_t* source, void* destination, int32_t count);
void plain_bgr555(const uint32_t* source, void* destination, int32_t count);

// The vector sets as built, whether or not this processor runs them; nullptr
// where the build has none.
const ConverterSet* sse2_set();
const ConverterSet* avx2_set();

}  // namespace vesk::conversion
