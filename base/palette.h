#pragma once
// The three palette ramps that the colour-indexed effects read.

#include <array>
#include <cstdint>

namespace vesk {

using PaletteRamp = std::array<uint32_t, 256>;
using PaletteRamps = std::array<PaletteRamp, 3>;

// Rewrites ramp 0, 1 or 2: entry i holds (i + 1) steps of each channel, each
// capped at 255; ramp 2 holds its green back for entries 0..50. Only the low
// 8 bits of each step count. Any other ramp number changes nothing.
void build_palette_ramp(PaletteRamps& ramps, int32_t red_step, int32_t green_step,
                        int32_t blue_step, int32_t ramp_number);

}  // namespace vesk
