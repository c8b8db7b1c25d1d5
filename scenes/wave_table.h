#pragma once
// The waves' constant sine table.

#include <array>
#include <cstdint>

namespace vesk {

inline constexpr int32_t kWaveTableSize = 1024;

// Entry i is about 255 sin(2 pi i / 1024), in -255..255.
extern const std::array<int32_t, kWaveTableSize> kWaveTable;

}  // namespace vesk
