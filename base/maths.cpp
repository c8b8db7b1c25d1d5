#include "base/maths.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace vesk::maths {
namespace {

ArgumentRecorder* recorder = nullptr;

// A number as the unevaluated sum hi + lo, |lo| <= half an ulp of hi: about
// 106 bits. Only +, -, * and / of doubles, so it rounds alike everywhere.
struct Double2 {
  double hi;
  double lo;
};

Double2 two_sum(double a, double b) {
  const double s = a + b;
  const double b_part = s - a;
  return {s, (a - (s - b_part)) + (b - b_part)};
}

// |a| >= |b|, or a == 0.
Double2 fast_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// The exact product, with Dekker's split rather than a fused multiply-add,
// which not every target has in hardware.
Double2 two_product(double a, double b) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double p = a * b;
  const double ca = kSplitter * a;
  const double a_hi = ca - (ca - a);
  const double a_lo = a - a_hi;
  const double cb = kSplitter * b;
  const double b_hi = cb - (cb - b);
  const double b_lo = b - b_hi;
  return {p, ((a_hi * b_hi - p) + a_hi * b_lo + a_lo * b_hi) + a_lo * b_lo};
}

Double2 add(Double2 x, Double2 y) {
  Double2 s = two_sum(x.hi, y.hi);
  const Double2 t = two_sum(x.lo, y.lo);
  s.lo += t.hi;
  s = fast_two_sum(s.hi, s.lo);
  s.lo += t.lo;
  return fast_two_sum(s.hi, s.lo);
}

Double2 add(Double2 x, double y) {
  Double2 s = two_sum(x.hi, y);
  s.lo += x.lo;
  return fast_two_sum(s.hi, s.lo);
}

Double2 negate(Double2 x) { return {-x.hi, -x.lo}; }

Double2 subtract(Double2 x, Double2 y) { return add(x, negate(y)); }

Double2 multiply(Double2 x, Double2 y) {
  Double2 p = two_product(x.hi, y.hi);
  p.lo += x.hi * y.lo + x.lo * y.hi;
  return fast_two_sum(p.hi, p.lo);
}

Double2 multiply(Double2 x, double y) {
  Double2 p = two_product(x.hi, y);
  p.lo += x.lo * y;
  return fast_two_sum(p.hi, p.lo);
}

Double2 divide(Double2 x, Double2 y) {
  const double q1 = x.hi / y.hi;
  Double2 r = subtract(x, multiply(y, q1));
  const double q2 = r.hi / y.hi;
  r = subtract(r, multiply(y, q2));
  const double q3 = r.hi / y.hi;
  return add(fast_two_sum(q1, q2), q3);
}

Double2 square_root(Double2 x) {
  const double s = std::sqrt(x.hi);  // correctly rounded by IEEE 754
  const Double2 r = subtract(x, two_product(s, s));
  return fast_two_sum(s, r.hi / (2.0 * s));
}

constexpr Double2 kPi = {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
constexpr Double2 kHalfPi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
constexpr Double2 kQuarterPi = {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55};

// pi / 2 in four parts, the first three short enough that k times each is
// exact for |k| < 2^23: the reduction of |x| up to about 1.3e7 loses nothing.
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kHalfPi1 = 0x1.921fb548p+0;
constexpr double kHalfPi2 = -0x1.de973dc8p-31;
constexpr double kHalfPi3 = -0x1.9d9cceb8p-62;
constexpr double kHalfPi4 = -0x1.1fc8f8cbb5bf7p-93;

// The series' terms from kSeriesTerms on change the result by less than 2^-53
// of itself: those run in plain doubles, the ones before in double-double.
constexpr int kSineTerms = 15;     // r^29 / 29! < 2^-110 for |r| <= pi / 4
constexpr int kSineDouble = 8;
constexpr int kCosineTerms = 16;   // r^32 / 32! likewise
constexpr int kCosineDouble = 9;
constexpr int kAtanTerms = 8;      // t^17 / 17 < 2^-110 for |t| <= 1 / 128
constexpr int kAtanDouble = 4;
constexpr int kAtanSteps = 64;     // table of atan(j / 64), j = 0..64
constexpr int kTurnSteps = 64;     // tables of sin and cos of j / 64, j = 0..kTurnEntries - 1
constexpr int kTurnEntries = 52;   // past pi / 4 and the reduction's slack

struct Tables {
  // Coefficient k of the series in r^2 beyond the first term:
  // sin r = r + r s P(s), P = sum sine[k] s^(k-1), sine[k] = (-1)^k / (2k+1)!;
  // cos r = 1 + s Q(s), cosine[k] = (-1)^k / (2k)!;
  // atan t = t + t u R(u), atan[k] = (-1)^k / (2k+1).
  Double2 sine[kSineTerms + 1];
  Double2 cosine[kCosineTerms + 1];
  Double2 atan[kAtanTerms + 1];
  Double2 atan_steps[kAtanSteps + 1];
  Double2 sine_steps[kTurnEntries];
  Double2 cosine_steps[kTurnEntries];

  Tables() {
    Double2 inverse_factorial[2 * kCosineTerms + 2];
    inverse_factorial[0] = {1.0, 0.0};
    for (int n = 1; n < 2 * kCosineTerms + 2; ++n) {
      inverse_factorial[n] = divide(inverse_factorial[n - 1], {static_cast<double>(n), 0.0});
    }
    for (int k = 1; k <= kSineTerms; ++k) {
      const Double2 c = inverse_factorial[2 * k + 1];
      sine[k] = (k % 2 == 1) ? negate(c) : c;
    }
    for (int k = 1; k <= kCosineTerms; ++k) {
      const Double2 c = inverse_factorial[2 * k];
      cosine[k] = (k % 2 == 1) ? negate(c) : c;
    }
    for (int k = 1; k <= kAtanTerms; ++k) {
      const Double2 c = divide({1.0, 0.0}, {2.0 * k + 1.0, 0.0});
      atan[k] = (k % 2 == 1) ? negate(c) : c;
    }
    // Euler's series, atan x = sum a_n, a_0 = x / (1 + x^2),
    // a_n = a_(n-1) 2n / (2n + 1) x^2 / (1 + x^2): at least one bit a term.
    for (int j = 0; j <= kAtanSteps; ++j) {
      const double x = static_cast<double>(j) / kAtanSteps;
      const Double2 one_plus = add(two_product(x, x), 1.0);
      const Double2 ratio = divide(two_product(x, x), one_plus);
      Double2 term = divide({x, 0.0}, one_plus);
      Double2 sum = term;
      for (int n = 1; n < 400 && std::fabs(term.hi) > 0x1p-120; ++n) {
        term = divide(multiply(multiply(term, ratio), 2.0 * n), {2.0 * n + 1.0, 0.0});
        sum = add(sum, term);
      }
      atan_steps[j] = sum;
    }
  }
};


// sin r for |r| <= pi / 4 (a hair beyond is fine).
Double2 sine_reduced(Double2 r, const Tables& t) {
  const Double2 s = multiply(r, r);
  double tail = t.sine[kSineTerms].hi;
  for (int k = kSineTerms - 1; k >= kSineDouble; --k) tail = t.sine[k].hi + s.hi * tail;
  Double2 p = {tail, 0.0};
  for (int k = kSineDouble - 1; k >= 1; --k) p = add(multiply(p, s), t.sine[k]);
  return add(r, multiply(r, multiply(s, p)));
}

Double2 cosine_reduced(Double2 r, const Tables& t) {
  const Double2 s = multiply(r, r);
  double tail = t.cosine[kCosineTerms].hi;
  for (int k = kCosineTerms - 1; k >= kCosineDouble; --k) tail = t.cosine[k].hi + s.hi * tail;
  Double2 p = {tail, 0.0};
  for (int k = kCosineDouble - 1; k >= 1; --k) p = add(multiply(p, s), t.cosine[k]);
  return add(multiply(s, p), 1.0);
}

const Tables& tables() {
  static const Tables instance = [] {
    Tables t;
    for (int j = 0; j < kTurnEntries; ++j) {
      const Double2 a = {static_cast<double>(j) / kTurnSteps, 0.0};
      t.sine_steps[j] = sine_reduced(a, t);
      t.cosine_steps[j] = cosine_reduced(a, t);
    }
    return t;
  }();
  return instance;
}

// The fast paths below carry about 66 bits; their result is taken when the
// error bound cannot move the rounding, else the exact path above decides
// (about one call in 200).
constexpr double kFastError = 0x1p-62;

// hi + lo rounded, or NaN when hi + lo +- the error bound round differently.
double rounded_or_nan(double hi, double lo) {
  const double error = std::fabs(hi) * kFastError;
  const double up = hi + (lo + error);
  const double down = hi + (lo - error);
  return up == down ? up : std::numeric_limits<double>::quiet_NaN();
}

// sin or cos of a + t, a = j / 64 from the tables, |t| <= 1/128: the terms
// beyond the first order are small enough for plain doubles.
double sin_or_cos_fast(Double2 r, bool cosine, const Tables& t) {
  const bool negative = r.hi < 0.0;
  if (negative) r = negate(r);
  const int j = static_cast<int>(r.hi * kTurnSteps + 0.5);
  const double step_hi = r.hi - static_cast<double>(j) / kTurnSteps;  // exact
  const double step_lo = r.lo;
  const double step2 = step_hi * step_hi;
  const double sine_minus_t =
      step_hi * step2 * (-1.0 / 6.0 + step2 * (1.0 / 120.0 - step2 * (1.0 / 5040.0)));
  const double cosine_minus_one =
      step2 * (-0.5 + step2 * (1.0 / 24.0 - step2 * (1.0 / 720.0))) - step_hi * step_lo;
  const Double2 s = t.sine_steps[j];
  const Double2 c = t.cosine_steps[j];
  if (!cosine) {
    // sin(a + t) = S + C t + C (sin t - t) + S (cos t - 1)
    const Double2 ct = two_product(c.hi, step_hi);
    const Double2 head = two_sum(s.hi, ct.hi);
    const double tail = head.lo + (s.lo + ct.lo + c.hi * step_lo + c.lo * step_hi +
                                   c.hi * sine_minus_t + s.hi * cosine_minus_one);
    const double v = rounded_or_nan(head.hi, tail);
    return negative ? -v : v;
  }
  // cos(a + t) = C - S t - S (sin t - t) + C (cos t - 1)
  const Double2 st = two_product(s.hi, step_hi);
  const Double2 head = two_sum(c.hi, -st.hi);
  const double tail = head.lo + (c.lo - st.lo - s.hi * step_lo - s.lo * step_hi -
                                 s.hi * sine_minus_t + c.hi * cosine_minus_one);
  return rounded_or_nan(head.hi, tail);
}

// x = k pi/2 + r, |r| <= about pi/4; k's two low bits pick the quadrant.
struct Reduced {
  Double2 r;
  int32_t quadrant;
};

Reduced reduce(double x) {
  if (std::fabs(x) <= kQuarterPi.hi) return {{x, 0.0}, 0};
  const double scaled = x * kTwoOverPi;
  double k;
  int64_t whole;
  if (std::fabs(scaled) < 0x1p51) {
    // 1.5 * 2^52 added and taken away again rounds to a whole number, halves
    // to even as nearbyint does, without a call into the library.
    k = (scaled + 0x1.8p52) - 0x1.8p52;
    whole = static_cast<int64_t>(k);
  } else {
    k = std::nearbyint(scaled);
    whole = static_cast<int64_t>(std::fmod(k, 4.0));
  }
  // Exact for |k| < 2^23 (x within half of pi/2 of k pi/2, so no cancellation
  // is lost); beyond, the products round and the result is merely close.
  Double2 r = two_sum(x - k * kHalfPi1, -(k * kHalfPi2));
  r = add(r, -(k * kHalfPi3));
  r = add(r, negate(two_product(k, kHalfPi4)));
  return {r, static_cast<int32_t>(whole & 3)};
}

// atan(num / den) for num >= 0, den > 0.
Double2 atan_of_ratio(Double2 num, Double2 den, const Tables& t) {
  const bool above_one = num.hi > den.hi || (num.hi == den.hi && num.lo > den.lo);
  const Double2 z = above_one ? divide(den, num) : divide(num, den);
  // z = c + (a small step): atan z = atan c + atan((z - c) / (1 + z c)).
  const int j = static_cast<int>(z.hi * kAtanSteps + 0.5);
  const double c = static_cast<double>(j) / kAtanSteps;
  const Double2 step = divide(add(z, -c), add(multiply(z, c), 1.0));
  const Double2 u = multiply(step, step);
  double tail = t.atan[kAtanTerms].hi;
  for (int k = kAtanTerms - 1; k >= kAtanDouble; --k) tail = t.atan[k].hi + u.hi * tail;
  Double2 p = {tail, 0.0};
  for (int k = kAtanDouble - 1; k >= 1; --k) p = add(multiply(p, u), t.atan[k]);
  const Double2 atan_step = add(step, multiply(step, multiply(u, p)));
  const Double2 a = add(t.atan_steps[j], atan_step);
  return above_one ? subtract(kHalfPi, a) : a;
}

// atan(num / den) for 0 < num <= den, as the exact path above but with the
// terms beyond the first order in plain doubles; rounded, or NaN.
double atan_fast(double num, double den, bool above_one, bool left, const Tables& t) {
  const double z_hi = num / den;
  const Double2 back = two_product(z_hi, den);
  const double z_lo = ((num - back.hi) - back.lo) / den;
  const int j = static_cast<int>(z_hi * kAtanSteps + 0.5);
  const double c = static_cast<double>(j) / kAtanSteps;
  // step = (z - c) / (1 + z c)
  const double top_hi = z_hi - c;  // exact
  const Double2 zc = two_product(z_hi, c);
  const Double2 bottom = fast_two_sum(1.0, zc.hi);
  const double bottom_lo = bottom.lo + zc.lo + z_lo * c;
  const double step_hi = top_hi / bottom.hi;
  const Double2 product = two_product(step_hi, bottom.hi);
  const double step_lo =
      (((top_hi - product.hi) - product.lo) + z_lo - step_hi * bottom_lo) / bottom.hi;
  const double u = step_hi * step_hi;
  const double beyond = step_hi * u *
      (-1.0 / 3.0 + u * (1.0 / 5.0 + u * (-1.0 / 7.0 + u * (1.0 / 9.0 - u * (1.0 / 11.0)))));
  const Double2 table = t.atan_steps[j];
  Double2 head = two_sum(table.hi, step_hi);
  double tail = head.lo + (table.lo + step_lo + beyond);
  if (above_one) {
    const Double2 h = two_sum(kHalfPi.hi, -head.hi);
    tail = h.lo + (kHalfPi.lo - tail);
    head = h;
  }
  if (left) {
    const Double2 h = two_sum(kPi.hi, -head.hi);
    tail = h.lo + (kPi.lo - tail);
    head = h;
  }
  return rounded_or_nan(head.hi, tail);
}

double sin_or_cos(double x, bool cosine) {
  if (!std::isfinite(x)) return x - x;  // NaN for infinities and NaN
  if (x == 0.0) return cosine ? 1.0 : x;
  const Tables& t = tables();
  const Reduced reduced = reduce(x);
  const int32_t quadrant = (reduced.quadrant + (cosine ? 1 : 0)) & 3;
  // Far out the reduction is no longer exact, and very near a multiple of
  // pi/2 it has only so many bits to spare: the exact path alone.
  if (std::fabs(x) < 0x1p20 && std::fabs(reduced.r.hi) > 0x1p-40) {
    const double fast = sin_or_cos_fast(reduced.r, (quadrant & 1) != 0, t);
    if (!std::isnan(fast)) return (quadrant & 2) ? -fast : fast;
  }
  const Double2 value = (quadrant & 1) ? cosine_reduced(reduced.r, t) : sine_reduced(reduced.r, t);
  return (quadrant & 2) ? -value.hi : value.hi;
}

}  // namespace

double sin(double x) {
  if (recorder != nullptr) [[unlikely]] recorder->called(Function::sin, x, 0.0);
  return sin_or_cos(x, false);
}

double cos(double x) {
  if (recorder != nullptr) [[unlikely]] recorder->called(Function::cos, x, 0.0);
  return sin_or_cos(x, true);
}

double asin(double x) {
  if (recorder != nullptr) [[unlikely]] recorder->called(Function::asin, x, 0.0);
  if (std::isnan(x)) return x + x;
  const double ax = std::fabs(x);
  if (ax > 1.0) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0.0) return x;
  if (ax == 1.0) return std::copysign(kHalfPi.hi, x);
  // asin x = atan(x / sqrt((1 - x)(1 + x))).
  const Double2 cosine_squared = multiply(two_sum(1.0, -ax), two_sum(1.0, ax));
  const Double2 a = atan_of_ratio({ax, 0.0}, square_root(cosine_squared), tables());
  return std::copysign(a.hi, x);
}

double atan2(double y, double x) {
  if (recorder != nullptr) [[unlikely]] recorder->called(Function::atan2, y, x);
  if (std::isnan(x) || std::isnan(y)) return x + y;
  const bool left = std::signbit(x);
  double ax = std::fabs(x);
  double ay = std::fabs(y);
  double a;
  if (ay == 0.0) {
    a = left ? kPi.hi : 0.0;
  } else if (ax == 0.0 || (std::isinf(ay) && !std::isinf(ax))) {
    a = kHalfPi.hi;
  } else if (std::isinf(ax)) {
    if (std::isinf(ay)) {
      a = left ? add(kHalfPi, kQuarterPi).hi : kQuarterPi.hi;
    } else {
      a = left ? kPi.hi : 0.0;
    }
  } else {
    // Scaled both alike into a range where the products cannot overflow.
    const double larger = ax > ay ? ax : ay;
    if (larger > 0x1p500) {
      ax *= 0x1p-600;
      ay *= 0x1p-600;
    } else if (larger < 0x1p-500) {
      ax *= 0x1p600;
      ay *= 0x1p600;
    }
    const Tables& t = tables();
    const bool above_one = ay > ax;
    a = above_one ? atan_fast(ax, ay, true, left, t) : atan_fast(ay, ax, false, left, t);
    if (std::isnan(a)) {
      Double2 angle = atan_of_ratio({ay, 0.0}, {ax, 0.0}, t);
      if (left) angle = subtract(kPi, angle);
      a = angle.hi;
    }
  }
  return std::signbit(y) ? -a : a;
}

void set_argument_recorder(ArgumentRecorder* r) { recorder = r; }

}  // namespace vesk::maths
