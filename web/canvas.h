#pragma once
// The frame as a canvas takes it.

#include <cstddef>
#include <cstdint>

namespace vesk {

// 0x00RRGGBB words to the bytes R, G, B, 255 of an RGBA canvas (as 32-bit
// words on a little-endian machine: 0xFFBBGGRR).
void to_rgba(const uint32_t* pixels, size_t count, uint32_t* rgba);

}  // namespace vesk
