// The show's own sin, cos, asin and atan2: the special values, and the very
// results of the C library the pictures were made with, for every argument
// the show passes them.
#include "base/maths.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <tuple>

#include "offline_show.h"
#include "timeline/timeline.h"

#if defined(VESK_QUAD_REFERENCE)
#include <quadmath.h>
#endif

namespace vesk {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.141592653589793;

// Bit for bit, so that -0 and +0 differ and NaN equals NaN.
bool same(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b) || (std::isnan(a) && std::isnan(b));
}

TEST(Maths, SpecialValues) {
  struct Case {
    const char* what;
    double got;
    double want;
  };
  const Case cases[] = {
      {"sin +0", maths::sin(0.0), 0.0},
      {"sin -0", maths::sin(-0.0), -0.0},
      {"sin inf", maths::sin(kInf), std::numeric_limits<double>::quiet_NaN()},
      {"sin nan", maths::sin(std::nan("")), std::nan("")},
      {"sin tiny", maths::sin(1e-300), 1e-300},
      {"sin subnormal", maths::sin(-4.9e-324), -4.9e-324},
      {"cos +0", maths::cos(0.0), 1.0},
      {"cos -0", maths::cos(-0.0), 1.0},
      {"cos -inf", maths::cos(-kInf), std::numeric_limits<double>::quiet_NaN()},
      {"asin +0", maths::asin(0.0), 0.0},
      {"asin -0", maths::asin(-0.0), -0.0},
      {"asin 1", maths::asin(1.0), kPi / 2},
      {"asin -1", maths::asin(-1.0), -kPi / 2},
      {"asin beyond 1", maths::asin(1.0000000000000002), std::nan("")},
      {"atan2 +0 +0", maths::atan2(0.0, 0.0), 0.0},
      {"atan2 -0 +0", maths::atan2(-0.0, 0.0), -0.0},
      {"atan2 +0 -0", maths::atan2(0.0, -0.0), kPi},
      {"atan2 -0 -0", maths::atan2(-0.0, -0.0), -kPi},
      {"atan2 +0 -1", maths::atan2(0.0, -1.0), kPi},
      {"atan2 1 0", maths::atan2(1.0, 0.0), kPi / 2},
      {"atan2 -1 -0", maths::atan2(-1.0, -0.0), -kPi / 2},
      {"atan2 1 1", maths::atan2(1.0, 1.0), kPi / 4},
      {"atan2 1 -inf", maths::atan2(1.0, -kInf), kPi},
      {"atan2 -1 inf", maths::atan2(-1.0, kInf), -0.0},
      {"atan2 inf inf", maths::atan2(kInf, kInf), kPi / 4},
      {"atan2 -inf -inf", maths::atan2(-kInf, -kInf), -3 * kPi / 4},
      {"atan2 inf 5", maths::atan2(kInf, 5.0), kPi / 2},
      {"atan2 nan 1", maths::atan2(std::nan(""), 1.0), std::nan("")},
      {"atan2 huge", maths::atan2(1e300, 3e300), std::atan2(1e300, 3e300)},
      {"atan2 tiny", maths::atan2(-1e-310, 3e-310), std::atan2(-1e-310, 3e-310)},
  };
  for (const Case& c : cases) EXPECT_TRUE(same(c.got, c.want)) << c.what << ": " << c.got << " not " << c.want;
}

// Sweeps with known answers in closed form, where a wrong quadrant, sign or
// table step would show: sin and cos of multiples of pi/6 and atan2 of the
// compass points, far from the first turn too.
TEST(Maths, QuadrantsAndTableSteps) {
  for (int32_t turn = -40; turn <= 40; ++turn) {
    for (int32_t step = 0; step < 12; ++step) {
      const double x = (turn * 12 + step) * (kPi / 6);
      const double angle = step * (kPi / 6);
      EXPECT_NEAR(maths::sin(x), std::sin(angle), 1e-13) << x;
      EXPECT_NEAR(maths::cos(x), std::cos(angle), 1e-13) << x;
    }
  }
  for (int32_t i = -16; i <= 16; ++i) {
    const double a = i * (kPi / 16);
    EXPECT_NEAR(maths::atan2(std::sin(a), std::cos(a)), a, 1e-15) << i;
    EXPECT_NEAR(maths::asin(std::sin(a / 2)), a / 2, 1e-15) << i;
  }
}

#if defined(VESK_QUAD_REFERENCE)

// The correctly rounded result, from 113-bit arithmetic.
double rounded(maths::Function function, double x, double y) {
  switch (function) {
    case maths::Function::sin: return static_cast<double>(sinq(x));
    case maths::Function::cos: return static_cast<double>(cosq(x));
    case maths::Function::asin: return static_cast<double>(asinq(x));
    case maths::Function::atan2: return static_cast<double>(atan2q(x, y));
  }
  return 0.0;
}

double own(maths::Function function, double x, double y) {
  switch (function) {
    case maths::Function::sin: return maths::sin(x);
    case maths::Function::cos: return maths::cos(x);
    case maths::Function::asin: return maths::asin(x);
    case maths::Function::atan2: return maths::atan2(x, y);
  }
  return 0.0;
}

double c_library(maths::Function function, double x, double y) {
  switch (function) {
    case maths::Function::sin: return std::sin(x);
    case maths::Function::cos: return std::cos(x);
    case maths::Function::asin: return std::asin(x);
    case maths::Function::atan2: return std::atan2(x, y);
  }
  return 0.0;
}

const char* name(maths::Function function) {
  switch (function) {
    case maths::Function::sin: return "sin";
    case maths::Function::cos: return "cos";
    case maths::Function::asin: return "asin";
    case maths::Function::atan2: return "atan2";
  }
  return "?";
}

// Every distinct call the show makes.
class ArgumentSet final : public maths::ArgumentRecorder {
 public:
  std::set<std::tuple<maths::Function, double, double>> calls;
  void called(maths::Function function, double x, double y) override { calls.emplace(function, x, y); }
};

// The arguments come from the whole show up to the finale (which calls none of
// them) at the paces that frames are compared at, and from the tunnel's plain
// ray caster: the per-frame angles change with the pace, the tables do not.
//
// The C library the pictures were first made with is glibc's, which is off by
// one in the last place for a few of these arguments: there, and only there,
// the show's own results differ from it. The pictures come out the same all
// the same (pictures_test pins them).
TEST(Maths, IsCorrectlyRoundedForEveryArgumentTheShowUses) {
  ArgumentSet arguments;
  maths::set_argument_recorder(&arguments);
  for (const int32_t fps : {30, 60, 144}) {
    testing::OfflineShow offline({}, int64_t{110} * fps, fps);
    auto scenes = std::make_unique<Scenes>();
    try {
      run_show(*offline.show, *scenes);
    } catch (const CaptureComplete&) {
      shut_down(*offline.show);
    }
    if (fps == 60) scenes->tunnel.cast_rays_plain();
  }
  maths::set_argument_recorder(nullptr);

  int64_t per_function[4] = {};
  int64_t wrong = 0;
  int64_t differences = 0;
  int64_t c_library_right = 0;
  for (const auto& [function, x, y] : arguments.calls) {
    ++per_function[static_cast<int32_t>(function)];
    const double want = rounded(function, x, y);
    const double got = own(function, x, y);
    if (!same(got, want) && ++wrong <= 10) {
      ADD_FAILURE() << name(function) << "(" << std::hexfloat << x << ", " << y << "): " << got
                    << ", correctly rounded " << want;
    }
    const double theirs = c_library(function, x, y);
    if (!same(got, theirs)) {
      ++differences;
      if (same(theirs, want)) ++c_library_right;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(c_library_right, 0) << "where the results differ, the C library is correctly rounded";
  std::printf("%lld of %zu arguments give the C library's result off by one in the last place\n",
              static_cast<long long>(differences), arguments.calls.size());
  // Each function is really used, and by the tables, not a handful of calls.
  EXPECT_GT(per_function[static_cast<int32_t>(maths::Function::sin)], 10000);
  EXPECT_GT(per_function[static_cast<int32_t>(maths::Function::cos)], 10000);
  EXPECT_GE(per_function[static_cast<int32_t>(maths::Function::asin)], 3);
  EXPECT_GT(per_function[static_cast<int32_t>(maths::Function::atan2)], 100000);
}

// Beyond the show's own arguments, random sweeps over the ranges it draws
// from and beyond, where a slip in the reduction or a table would show.
TEST(Maths, IsCorrectlyRoundedAcrossWideRanges) {
  uint64_t state = 0x9E3779B97F4A7C15u;
  auto uniform = [&](double low, double high) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return low + (high - low) * (static_cast<double>(state >> 11) * 0x1p-53);
  };
  struct Range {
    maths::Function function;
    double low;
    double high;
  };
  const Range ranges[] = {
      {maths::Function::sin, -1000.0, 1000.0},  {maths::Function::sin, -1e-3, 1e-3},
      {maths::Function::sin, 1e6, 1.3e7},       {maths::Function::cos, -1000.0, 1000.0},
      {maths::Function::cos, -1e-3, 1e-3},      {maths::Function::cos, -1.3e7, -1e6},
      {maths::Function::asin, -1.0, 1.0},       {maths::Function::asin, 0.999999, 1.0},
      {maths::Function::atan2, -400.0, 400.0},  {maths::Function::atan2, -1e-200, 1e-200},
  };
  int64_t wrong = 0;
  for (const Range& range : ranges) {
    for (int32_t i = 0; i < 40000; ++i) {
      const double x = uniform(range.low, range.high);
      const double y = range.function == maths::Function::atan2 ? uniform(range.low, range.high) : 0.0;
      const double got = own(range.function, x, y);
      const double want = rounded(range.function, x, y);
      if (!same(got, want) && ++wrong <= 10) {
        ADD_FAILURE() << name(range.function) << "(" << std::hexfloat << x << ", " << y
                      << "): " << got << ", correctly rounded " << want;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

#endif

}  // namespace
}  // namespace vesk
