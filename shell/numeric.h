#pragma once
// The few numeric rules that every part of the show shares.

#include <cmath>
#include <cstdint>

namespace vesk {

// 3.141593 / 180, not the exact pi / 180: the show's angles were tuned with it.
inline constexpr double kDegreeFactor = 0.01745329444444444;

// The integer nearest to x, halves to even (the default rounding mode), as a
// 32-bit two's-complement value.
inline int32_t nearest(double x) {
  return static_cast<int32_t>(std::lrint(x));
}

inline double milliseconds(double seconds) { return seconds * 1000.0; }

}  // namespace vesk
