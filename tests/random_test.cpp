#include "base/random.h"

#include <gtest/gtest.h>

#include <array>

namespace vesk {
namespace {

TEST(Random, FollowsTheShowsGenerator) {
  Random random;
  random.seed_random(1.0);  // state 1, then one value drawn and discarded
  EXPECT_EQ(random.state(), 1u * 214013u + 2531011u);
  // From seed 1 the values are the familiar 41, 18467, 6334, 26500, ...
  EXPECT_EQ(random.next(), 18467);
  EXPECT_EQ(random.next(), 6334);
  EXPECT_EQ(random.next(), 26500);
}

TEST(Random, SeedTruncatesTowardZeroTo32Bits) {
  auto after_seed = [](double x) {
    Random r;
    r.seed_random(x);
    return r.state();
  };
  EXPECT_EQ(after_seed(166.9), after_seed(166.0));
  EXPECT_EQ(after_seed(-2.7), after_seed(-2.0));
  EXPECT_NE(after_seed(-2.0), after_seed(2.0));
  // Beyond 32 bits the low 32 bits count.
  EXPECT_EQ(after_seed(4294967296.0 + 5.0), after_seed(5.0));
}

TEST(Random, RangesAndSwappedBounds) {
  Random random;
  random.seed_random(99);
  std::array<int32_t, 21> counts{};
  for (int i = 0; i < 200000; ++i) {
    const double u = random.uniform();
    ASSERT_GE(u, 0.0);
    ASSERT_LE(u, 32767.0 / 32768.0);
    const int32_t n = i % 2 ? random.random_integer(10, 30) : random.random_integer(30, 10);
    ASSERT_GE(n, 10);
    ASSERT_LE(n, 30);
    ++counts[n - 10];
    const double r = random.random_real(0.95, 0.01);
    ASSERT_GE(r, 0.01);
    ASSERT_LT(r, 0.95);
  }
  // The ends come out about half as often as an inner value.
  EXPECT_NEAR(counts[0] * 2.0 / counts[10], 1.0, 0.1);
  EXPECT_NEAR(counts[20] * 2.0 / counts[10], 1.0, 0.1);
}

TEST(Random, IntegerRoundsHalvesToEven) {
  // Seed so that the next value is known: find a state giving 16384 (u = 0.5).
  Random random;
  random.seed_random(0);
  // With u = 0.5 exactly, random_integer(0, 1) is nearest(0.5) = 0 and
  // random_integer(1, 2) is nearest(1.5) = 2.
  for (int i = 0; i < 1 << 20; ++i) {
    Random probe = random;
    if (probe.next() == 16384) {
      Random a = random, b = random;
      EXPECT_EQ(a.random_integer(0, 1), 0);
      EXPECT_EQ(b.random_integer(1, 2), 2);
      return;
    }
    random.next();
  }
  FAIL() << "no draw of 16384 found";
}

}  // namespace
}  // namespace vesk
