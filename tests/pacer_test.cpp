#include "base/pacer.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using namespace std::chrono;
using Time = Pacer::Clock::time_point;

TEST(Pacer, KeepsAnAbsoluteScheduleThatDoesNotDrift) {
  Pacer pacer(60);
  const Time start{seconds(100)};
  EXPECT_EQ(pacer.due(start), start);
  // Each present arrives a little late or early; the schedule stays at n / 60.
  Time now = start;
  for (int n = 1; n <= 600; ++n) {
    now = pacer.due(now + microseconds(n % 3 == 0 ? 9000 : 1000));
    const auto expected = start + duration_cast<Pacer::Clock::duration>(duration<double>(n / 60.0));
    ASSERT_EQ(now, expected) << n;
  }
  // Ten seconds of passes took ten seconds.
  EXPECT_EQ(now - start, seconds(10));
}

TEST(Pacer, StartsAfreshAfterFallingFarBehind) {
  Pacer pacer(50);
  const Time start{seconds(5)};
  pacer.due(start);
  EXPECT_EQ(pacer.due(start + milliseconds(30)), start + milliseconds(20));  // slightly late: keeps the slot
  const Time stall = start + seconds(3);
  EXPECT_EQ(pacer.due(stall), stall);  // no rush of frames to catch up
  EXPECT_EQ(pacer.due(stall + milliseconds(1)), stall + milliseconds(20));
}

TEST(Pacer, ZeroMeansUnpaced) {
  Pacer pacer(0);
  const Time t{seconds(1)};
  EXPECT_EQ(pacer.due(t), t);
  EXPECT_EQ(pacer.due(t + nanoseconds(1)), t + nanoseconds(1));
}

}  // namespace
}  // namespace vesk
