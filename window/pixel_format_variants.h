#pragma once
// The converters behind each set. The vector variants leave the pixels after
// their last group to the plain loops. No inline helpers here: a copy compiled
// into the AVX2 file could be the one the linker keeps for every caller.

#include <cstdint>

#include "window/pixel_format.h"

namespace vesk::conversion {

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
