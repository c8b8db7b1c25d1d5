#include "base/random.h"

#include <cmath>
#include <utility>

#include "base/numeric.h"

namespace vesk {

void Random::seed_random(double x) {
  // Values beyond 32 bits (never met by the clock in practice) keep their low
  // 32 bits; NaN seeds as 0.
  const double whole = std::trunc(x);
  int64_t wide = 0;
  if (std::isfinite(whole) && std::fabs(whole) < 9.0e18) wide = static_cast<int64_t>(whole);
  state_ = static_cast<uint32_t>(wide);
  next();
}

int32_t Random::random_integer(int32_t a, int32_t b) {
  if (b < a) std::swap(a, b);
  return nearest(uniform() * (static_cast<double>(b) - a) + a);
}

double Random::random_real(double a, double b) {
  if (b < a) std::swap(a, b);
  return a + uniform() * (b - a);
}

}  // namespace vesk
