#include "base/numeric.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk {
namespace {

TEST(Nearest, RoundsHalvesToEvenAndWrapsTo32Bits) {
  const struct {
    double x;
    int32_t expected;
  } cases[] = {{0.5, 0},           {1.5, 2},          {2.5, 2},         {-0.5, 0},
               {-1.5, -2},         {-2.5, -2},        {57.6, 58},       {-10.4, -10},
               {0.49999999999999994, 0},              {2147483647.0, 2147483647},
               {2147483648.0, INT32_MIN},             {4294967296.0 + 7, 7},
               {-2147483649.0, 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(nearest(c.x), c.expected) << c.x;
  // The same as the C library's rounding over a sweep of halves and fractions.
  for (double x = -3000.0; x <= 3000.0; x += 0.125) {
    ASSERT_EQ(nearest(x), static_cast<int32_t>(std::lrint(x))) << x;
  }
}

}  // namespace
}  // namespace vesk
