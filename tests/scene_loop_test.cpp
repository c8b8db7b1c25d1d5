// The loops' timing on the capture clock: phases follow the clock, fades count
// passes, and Escape is tested one pass after it is read.
#include "timeline/engine.h"

#include <gtest/gtest.h>

#include <vector>

#include "offline_show.h"
#include "run_loop.h"
#include "timeline/timeline.h"

namespace vesk {
namespace {

using testing::OfflineShow;

// What one pass left on screen: the frame time, and the fade seen on a white
// pixel.
struct Pass {
  double frame_time;
  uint32_t pixel;
};

struct Recorder {
  explicit Recorder(OfflineShow& offline) : offline(offline) {
    offline.display.frame_callback = [this](int64_t, const uint32_t* pixels) {
      passes.push_back({this->offline.show->frame_time, pixels[100 * 640 + 100]});
    };
  }
  // Draws a white frame, so the fade pass shows in every pixel.
  void draw() { offline.show->frame.fill_rectangle(1, 1, 638, 478, 255, 255, 255); }
  struct White final : Scene {
    explicit White(Recorder& r) : recorder(r) {}
    void draw_pass(Show&, Phase) override { recorder.draw(); }
    Recorder& recorder;
  };
  // A timed scene, or the first scene (a hold without a fade-in).
  void run(const TimelineRow& row) {
    White white(*this);
    testing::run_loop(*offline.show, white, row);
  }
  OfflineShow& offline;
  std::vector<Pass> passes;
};

uint32_t grey(int32_t level) { return static_cast<uint32_t>(level * 0x010101); }

TEST(TimedScene, FadesInHoldsAndFadesOutOver13Seconds) {
  OfflineShow offline;
  Recorder recorder(offline);
  recorder.run(kTimeline[2]);
  const auto& passes = recorder.passes;

  // At 60 passes per second: pass i is at i / 60 s. The fade-in ends in the
  // pass at 3000 ms, the hold in the pass at 10000 ms, the fade-out in the
  // pass at 13000 ms.
  ASSERT_EQ(passes.size(), 781u);
  EXPECT_DOUBLE_EQ(passes.back().frame_time - passes.front().frame_time, 13.0);
  for (size_t i = 0; i < passes.size(); ++i) {
    uint32_t expected;
    if (i <= 180) {
      expected = grey(std::min<int32_t>(255, 8 * static_cast<int32_t>(i + 1)));
    } else if (i <= 600) {
      expected = 0xFFFFFF;  // the pass that ends the hold is not darkened yet
    } else {
      expected = grey(std::max<int32_t>(0, 255 - 8 * static_cast<int32_t>(i - 600)));
    }
    ASSERT_EQ(passes[i].pixel, expected) << "pass " << i;
  }
  EXPECT_EQ(offline.show->quit_flag, 0);
}

TEST(TimedScene, PhasesFollowTheClockNotThePassCount) {
  OfflineShow offline({}, -1, 25);
  Recorder recorder(offline);
  recorder.run(kTimeline[2]);
  // 13 s at 25 passes per second.
  EXPECT_EQ(recorder.passes.size(), 13u * 25 + 1);
}

TEST(FirstScene, HoldsThenFadesOutWithoutFadingIn) {
  OfflineShow offline;
  Recorder recorder(offline);
  offline.show->fade_level = 77;  // left over from the loop before
  recorder.run(kTimeline[1]);
  const auto& passes = recorder.passes;
  ASSERT_EQ(passes.size(), 781u);
  for (size_t i = 0; i <= 600; ++i) ASSERT_EQ(passes[i].pixel, 0xFFFFFFu) << i;
  EXPECT_EQ(passes[601].pixel, grey(247));
  EXPECT_EQ(passes[632].pixel, 0u);  // level 256 after 32 passes
}

TEST(SceneLoop, EscapeEndsTheSceneOnePassAfterItArrives) {
  // The key arrives during the present of frame 300, is read at the end of
  // that pass and tested in the next one, whose frame is still presented.
  OfflineShow offline({{300, kKeyEscape}});
  Recorder recorder(offline);
  recorder.run(kTimeline[2]);
  EXPECT_EQ(recorder.passes.size(), 302u);
  EXPECT_EQ(offline.show->quit_flag, 3);
}

TEST(SceneLoop, AStopRequestEndsTheSceneInThePassItArrivesIn) {
  // Not a key: nothing to read first, so the pass that presented it ends.
  OfflineShow offline;
  offline.display.request_stop_at(300);
  Recorder recorder(offline);
  recorder.run(kTimeline[2]);
  EXPECT_EQ(recorder.passes.size(), 301u);
  EXPECT_EQ(offline.show->quit_flag, 3);
  EXPECT_TRUE(offline.show->key_string.empty());
}

TEST(SceneLoop, OtherKeysNeverEndALoop) {
  std::vector<ScheduledKey> keys;
  for (int64_t f = 0; f < 700; f += 3) keys.push_back({f, f % 2 ? kKeyUp : KeyCode{'q'}});
  keys.push_back({701, kKeyF1 + 9});
  OfflineShow offline(keys);
  Recorder recorder(offline);
  recorder.run(kTimeline[2]);
  EXPECT_EQ(recorder.passes.size(), 781u);
  EXPECT_EQ(offline.show->quit_flag, 0);
}

TEST(SceneLoop, EscapeReadInTheLastPassEndsTheNextSceneAfterOnePass) {
  // Frame 780 is the pass in which the first scene reaches its final state.
  OfflineShow offline({{780, kKeyEscape}});
  Recorder recorder(offline);
  recorder.run(kTimeline[2]);
  EXPECT_EQ(recorder.passes.size(), 781u);
  EXPECT_EQ(offline.show->quit_flag, 0);

  recorder.run(kTimeline[2]);
  ASSERT_EQ(recorder.passes.size(), 782u);
  EXPECT_EQ(recorder.passes.back().pixel, grey(8));  // the first fade-in level
  EXPECT_EQ(offline.show->quit_flag, 3);
}

}  // namespace
}  // namespace vesk
