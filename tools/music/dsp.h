#pragma once
// Arithmetic for synthesising the instruments. The module must come out byte
// for byte the same on every machine, so nothing here calls the C library's
// sin, exp or log, whose last bits differ between libraries: only + - * /,
// floor and exact scaling by powers of two, which IEEE 754 fixes.

#include <cmath>
#include <cstdint>

namespace music {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 6.28318530717958647692;
inline constexpr double kLn2 = 0.69314718055994530942;

// sin(x) by a Taylor series on [-pi/2, pi/2] after exact range reduction.
inline double dsin(double x) {
  x -= kTwoPi * std::floor(x / kTwoPi + 0.5);  // now in [-pi, pi]
  if (x > kPi / 2) x = kPi - x;
  if (x < -kPi / 2) x = -kPi - x;
  const double x2 = x * x;
  double term = x, sum = x;
  for (int n = 1; n <= 9; ++n) {
    term = -term * x2 / static_cast<double>((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

inline double dcos(double x) { return dsin(x + kPi / 2); }

// exp(x): x = k ln 2 + r with |r| <= ln 2 / 2, a series for e^r, then 2^k.
inline double dexp(double x) {
  if (x < -700) return 0.0;
  const double k = std::floor(x / kLn2 + 0.5);
  const double r = x - k * kLn2;
  double term = 1.0, sum = 1.0;
  for (int n = 1; n <= 20; ++n) {
    term = term * r / n;
    sum += term;
  }
  return std::ldexp(sum, static_cast<int>(k));
}

// ln(x) for x > 0: x = m 2^e with m in [0.5, 1), then 2 atanh((m-1)/(m+1)).
inline double dlog(double x) {
  int e = 0;
  const double m = std::frexp(x, &e);
  const double z = (m - 1) / (m + 1);
  const double z2 = z * z;
  double power = z, sum = 0.0;
  for (int n = 1; n <= 61; n += 2) {
    sum += power / n;
    power *= z2;
  }
  return 2 * sum + e * kLn2;
}

inline double dpow2(double x) { return dexp(x * kLn2); }

// The equal-tempered frequency of a MIDI note (69 = A4 = 440 Hz).
inline double note_frequency(double midi) { return 440.0 * dpow2((midi - 69) / 12); }

// A small linear congruential generator: the noise of the drums.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  // Uniform in [-1, 1).
  double next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
  }

 private:
  uint32_t state_;
};

}  // namespace music
