#pragma once
// The few numeric rules that every part of the show shares.

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk {

// 3.141593 / 180, not the exact pi / 180: the show's angles were tuned with it.
inline constexpr double kDegreeFactor = 0.01745329444444444;

// The integer nearest to x, halves to even (the default rounding mode), as a
// 32-bit two's-complement value. On x86-64 this is the one instruction that
// lrint() comes down to, kept inline: the effects call it per pixel.
inline int32_t nearest(double x) {
#if defined(__SSE2__) && defined(__x86_64__)
  return static_cast<int32_t>(_mm_cvtsd_si64(_mm_set_sd(x)));
#elif defined(__wasm__)
  // WebAssembly has the rounding as one instruction (f64.nearest) where its C
  // library's lrint() is a call, and so has the conversion of a value known
  // to fit. Wider values are cut to 32 bits as on x86-64, which gives 0
  // beyond the 64-bit range.
  const double r = __builtin_rint(x);
  if (r >= -0x1p31 && r < 0x1p31) return __builtin_wasm_trunc_s_i32_f64(r);
  if (!(r >= -0x1p63 && r < 0x1p63)) return 0;
  return static_cast<int32_t>(static_cast<int64_t>(r));
#else
  return static_cast<int32_t>(std::lrint(x));
#endif
}

inline double milliseconds(double seconds) { return seconds * 1000.0; }

}  // namespace vesk
