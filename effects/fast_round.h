#pragma once
// The fast paths' rounding: one conversion instruction instead of a library
// call. Both follow the current rounding mode (halves to even), so they agree
// with nearest() for every value inside the 32-bit range, which is all that
// the callers pass.

#include <cstdint>

#include "shell/numeric.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk {

inline int32_t nearest_in_range(double x) {
#if defined(__SSE2__)
  return _mm_cvtsd_si32(_mm_set_sd(x));
#else
  return nearest(x);
#endif
}

}  // namespace vesk
