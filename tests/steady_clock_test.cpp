// The live clock and its pause: a pass after a pause reads what it would have
// read without one, so the show does afterwards exactly what it would have.
#include "base/steady_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "base/music.h"
#include "offline_show.h"
#include "timeline/timeline.h"

namespace vesk {
namespace {

// A clock that moves only when a test moves it.
struct HandClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<HandClock>;
  static constexpr bool is_steady = true;
  static inline time_point time{std::chrono::seconds(5000)};
  static time_point now() { return time; }
};

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

TEST(PausableClock, StopsWhilePausedAndGoesOnFromTheSameReading) {
  HandClock::time = HandClock::time_point{seconds(5000)};
  PausableClock<HandClock> clock;
  EXPECT_EQ(clock.seconds(), 0.0);
  HandClock::time += milliseconds(1500);
  EXPECT_EQ(clock.seconds(), 1.5);

  clock.pause();
  EXPECT_TRUE(clock.paused());
  HandClock::time += seconds(30);
  EXPECT_EQ(clock.seconds(), 1.5);
  clock.pause();  // a second pause does not move where it stopped
  HandClock::time += seconds(1);
  clock.resume();
  EXPECT_FALSE(clock.paused());
  EXPECT_EQ(clock.seconds(), 1.5);
  HandClock::time += milliseconds(250);
  EXPECT_EQ(clock.seconds(), 1.75);
  clock.resume();  // resuming a running clock changes nothing
  EXPECT_EQ(clock.seconds(), 1.75);

  // Many pauses add up in whole ticks: no drift however often it pauses.
  for (int i = 0; i < 1000; ++i) {
    clock.pause();
    HandClock::time += nanoseconds(1'000'003);
    clock.resume();
    HandClock::time += nanoseconds(7);
  }
  EXPECT_EQ(clock.seconds(), std::chrono::duration<double>(milliseconds(1750) +
                                                           nanoseconds(7000)).count());
}

uint64_t fingerprint(const uint32_t* pixels) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < kScreenPixels; ++i) h = (h ^ pixels[i]) * 1099511628211ull;
  return h;
}

struct Enough {};

// Presents at 60 per second of the hand clock. During the present of each
// frame in `gaps` the hand clock jumps by seven seconds, with the show's
// clock paused over the jump or not.
class GapDisplay final : public Display {
 public:
  GapDisplay(PausableClock<HandClock>& clock, std::vector<int64_t> gaps, bool paused,
             int64_t last)
      : clock_(clock), gaps_(std::move(gaps)), paused_(paused), last_(last) {}
  int32_t open(const char*, int32_t, int32_t) override { return 1; }
  int32_t present(const uint32_t* pixels) override {
    frames.push_back(fingerprint(pixels));
    const int64_t n = static_cast<int64_t>(frames.size()) - 1;
    for (int64_t gap : gaps_) {
      if (gap != n) continue;
      if (paused_) clock_.pause();
      HandClock::time += seconds(7);
      if (paused_) clock_.resume();
    }
    HandClock::time += nanoseconds(16'666'667);
    if (n >= last_) throw Enough{};
    return 1;
  }
  void close() override {}
  std::vector<uint64_t> frames;

 private:
  PausableClock<HandClock>& clock_;
  std::vector<int64_t> gaps_;
  bool paused_;
  int64_t last_;
};

std::vector<uint64_t> run(std::vector<int64_t> gaps, bool paused, int64_t last = 1500) {
  HandClock::time = HandClock::time_point{seconds(5000)};
  PausableClock<HandClock> clock;
  GapDisplay display(clock, std::move(gaps), paused, last);
  SilentMusic music;
  testing::RecordingDialogs dialogs;
  auto show = std::make_unique<Show>(Platform{display, clock, music, dialogs});
  auto scenes = std::make_unique<Scenes>();
  EXPECT_THROW(run_show(*show, *scenes), Enough);
  return display.frames;
}

TEST(PausableClock, AShowPausedAnywhereGoesOnAsIfItHadNotBeen) {
  // Pauses in the start-up, the loading screen's filling and its fade-out,
  // the title's hold and fade-out, and the bump scene's fade-in (it begins at
  // frame 1397).
  const std::vector<int64_t> gaps = {5, 100, 600, 700, 1200, 1350, 1450};
  const std::vector<uint64_t> plain = run({}, false);
  ASSERT_EQ(plain.size(), 1501u);
  EXPECT_EQ(run(gaps, true), plain);
  // A gap with the clock running shows that the test can see one.
  const std::vector<uint64_t> gapped = run({100}, false, 200);
  ASSERT_EQ(gapped.size(), 201u);
  EXPECT_TRUE(std::equal(gapped.begin(), gapped.begin() + 101, plain.begin()));
  EXPECT_FALSE(std::equal(gapped.begin(), gapped.end(), plain.begin()));
}

}  // namespace
}  // namespace vesk
