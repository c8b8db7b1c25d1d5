#pragma once
// Stand-ins for the pictures: scattered values, so that every texel a scene
// reads matters, and a ball map with a disc of texture coordinates.

#include <cstdint>

#include "base/images.h"

namespace vesk::testing {

inline uint32_t scatter(uint32_t i) {
  i ^= i >> 16;
  i *= 0x7FEB352Du;
  i ^= i >> 15;
  i *= 0x846CA68Bu;
  return i ^ (i >> 16);
}

// Slots 1, 2, 3, 7 and 8 filled; `seed` picks another set of values.
inline void fill_synthetic_pictures(Images& images, uint32_t seed = 0) {
  for (uint32_t i = 0; i < 256 * 256; ++i) {
    const int32_t dx = static_cast<int32_t>(i % 256) - 127;
    const int32_t dy = static_cast<int32_t>(i / 256) - 127;
    // Red 0 marks the ball; outside it red is never 0.
    images.slot1[i] = dx * dx + dy * dy <= 110 * 110
                          ? scatter(i + seed) & 0xFFFF
                          : (scatter(i + seed) & 0xFFFF) | 0x010000 | (scatter(i) & 0xFE0000);
    images.slot2[i] = static_cast<uint8_t>(scatter(i + seed + 0x100000));
    images.slot3[i] = static_cast<uint8_t>(scatter(i + seed + 0x200000));
    images.slot7[i] = scatter(i + seed + 0x300000) & 0xFFFFFF;
    images.slot8[i] = scatter(i + seed + 0x400000) & 0xFFFFFF;
  }
}

}  // namespace vesk::testing
