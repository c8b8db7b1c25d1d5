// The finale's own loop: fade-in that ignores Escape, showing until Escape,
// then picture and music fading out together.
#include <gtest/gtest.h>

#include <memory>

#include "offline_show.h"
#include "run_loop.h"
#include "timeline/timeline.h"
#include "scenes/credits.h"
#include "synthetic_font.h"

namespace vesk {
namespace {

using testing::OfflineShow;
using testing::run_loop;

const int32_t kFinale = scene_number_named("finale");

TEST(FinaleLoop, IgnoresEscapeWhileFadingInAndFadesMusicOutAfterIt) {
  // Escape during the fade-in (frame 100) is read and lost; the one at frame
  // 400 is tested in pass 401, which starts the fade-out.
  OfflineShow offline({{100, kKeyEscape}, {400, kKeyEscape}});
  auto finale = std::make_unique<Finale>();
  finale->prepare(*offline.show);
  run_loop(*offline.show, *finale, kTimeline[kFinale]);

  // 3000 ms of fade-out at 60 passes per second.
  EXPECT_EQ(offline.display.frames(), 401 + 1 + 180);
  EXPECT_EQ(offline.display.closes, 1);
  EXPECT_EQ(offline.show->quit_flag, 0);

  // One volume step per fade-out pass after the one that saw Escape:
  // 100 - 1.65 n, handed over rounded.
  const auto& volumes = offline.music.volumes;
  ASSERT_EQ(volumes.size(), 180u);
  EXPECT_EQ(volumes[0], std::make_pair(int64_t{402}, 98));  // 98.35, from the next pass
  EXPECT_EQ(volumes[1].second, 97);                         // 96.7
  EXPECT_EQ(volumes[59].second, 1);                         // 1.0 after 60 passes
  EXPECT_EQ(volumes[60].second, 0);                         // 0 after 61
  for (size_t i = 60; i < volumes.size(); ++i) EXPECT_EQ(volumes[i].second, 0);
  EXPECT_EQ(offline.show->music_volume, 0.0);
}

TEST(FinaleLoop, AStopRequestDuringTheFadeInWaitsForTheShowThenFadesOut) {
  // Escape at frame 100 is lost; a stop request at frame 100 is not: the
  // first pass that is showing (frame 181, at 3000 ms) starts the fade-out.
  for (const bool as_key : {true, false}) {
    SCOPED_TRACE(as_key ? "Escape" : "stop request");
    OfflineShow offline(as_key ? std::vector<ScheduledKey>{{100, kKeyEscape}}
                               : std::vector<ScheduledKey>{},
                        as_key ? 400 : -1);
    if (!as_key) offline.display.request_stop_at(100);
    auto finale = std::make_unique<Finale>();
    finale->prepare(*offline.show);
    if (as_key) {
      EXPECT_THROW(run_loop(*offline.show, *finale, kTimeline[kFinale]), CaptureComplete);
      EXPECT_TRUE(offline.music.volumes.empty());
    } else {
      run_loop(*offline.show, *finale, kTimeline[kFinale]);
      EXPECT_EQ(offline.display.frames(), 182 + 180);
      EXPECT_EQ(offline.music.volumes.front(), std::make_pair(int64_t{182}, 98));
      EXPECT_EQ(offline.display.closes, 1);
      EXPECT_EQ(offline.show->quit_flag, 0);
    }
  }
}

TEST(FinaleLoop, FadesInForThreeSecondsAndPaintsTheBarsBlack) {
  OfflineShow offline({}, 300);
  offline.show->frame.pixels.fill(0xFFFFFF);
  std::vector<uint32_t> band;
  offline.display.frame_callback = [&](int64_t, const uint32_t* pixels) {
    band.push_back(pixels[170 * 640 + 5]);
  };
  auto finale = std::make_unique<Finale>();
  finale->prepare(*offline.show);
  EXPECT_THROW(run_loop(*offline.show, *finale, kTimeline[kFinale]), CaptureComplete);
  for (uint32_t p : band) EXPECT_EQ(p, 0u);
  EXPECT_EQ(offline.show->fade_level, 8 * 181);  // the fade-in stops at 3000 ms
}

TEST(FinaleLoop, FirstFrameHasNoFloorAndABlackReflection) {
  OfflineShow offline({}, 1);
  offline.show->frame.pixels.fill(0xFFFFFF);  // what the last scene left
  std::vector<std::vector<uint32_t>> frames;
  offline.display.frame_callback = [&](int64_t, const uint32_t* pixels) {
    frames.emplace_back(pixels, pixels + kScreenPixels);
  };
  auto finale = std::make_unique<Finale>();
  finale->prepare(*offline.show);
  EXPECT_THROW(run_loop(*offline.show, *finale, kTimeline[kFinale]), CaptureComplete);
  ASSERT_EQ(frames.size(), 2u);

  // Rows 0..320 black (the band and the lower bar); below, the old picture
  // limited to fade level 8.
  const std::vector<uint32_t>& first = frames[0];
  for (int32_t y = 1; y < 479; ++y) {
    for (int32_t x = 1; x < 639; ++x) {
      ASSERT_EQ(first[y * 640 + x], y <= 320 ? 0u : 0x080808u) << x << "," << y;
    }
  }
  // The second frame draws the floor projected in the first, and its mirror,
  // limited to fade level 16.
  const std::vector<uint32_t>& second = frames[1];
  EXPECT_EQ(second[440 * 640 + 330], 0x101010u);
  EXPECT_EQ(second[40 * 640 + 330], 0x101010u);
  EXPECT_EQ(second[170 * 640 + 330], 0u);
  EXPECT_EQ(second[400 * 640 + 0], 0x080808u);  // the border is only ever faded
}

TEST(FinaleLoop, TextStartsWhenTheFadeInEndsAndVanishesAtEscape) {
  // Escape reaches the key ring in frame 300 and is tested in frame 301.
  OfflineShow offline({{300, kKeyEscape}}, 310);
  testing::fill_synthetic_font(offline.show->images);
  auto finale = std::make_unique<Finale>();
  finale->prepare(*offline.show);
  std::vector<bool> text;
  std::vector<bool> over_bar;
  offline.display.frame_callback = [&](int64_t, const uint32_t* pixels) {
    bool in_band = false;
    bool on_bar = false;
    for (int32_t y = 160; y <= 320; ++y) {
      for (int32_t x = 1; x < 639; ++x) {
        if (pixels[y * 640 + x] == 0) continue;
        in_band = true;
        if (y <= 180) on_bar = true;
      }
    }
    text.push_back(in_band);
    over_bar.push_back(on_bar);
  };
  EXPECT_THROW(run_loop(*offline.show, *finale, kTimeline[kFinale]), CaptureComplete);
  ASSERT_EQ(text.size(), 311u);
  // Frame 180 ends the fade-in and lays out entry 0 without drawing it; the
  // letters start inside the upper bar in frame 181.
  for (int32_t n = 0; n <= 180; ++n) EXPECT_FALSE(text[n]) << n;
  EXPECT_TRUE(text[181]);
  EXPECT_TRUE(over_bar[181]);
  EXPECT_TRUE(text[300]);
  for (int32_t n = 301; n <= 310; ++n) EXPECT_FALSE(text[n]) << n;
  EXPECT_EQ(finale->line_number(), 0);
}

TEST(FinaleLoop, TabPicksANewMotionInAnyState) {
  // Nothing else draws a random number during the fade-in here: the clock
  // starts at 0, so the eight-second change is not due.
  OfflineShow offline({{10, kKeyTab}}, 11);
  Random expected = offline.show->random;
  auto finale = std::make_unique<Finale>();
  finale->prepare(*offline.show);
  EXPECT_THROW(run_loop(*offline.show, *finale, kTimeline[kFinale]), CaptureComplete);
  EXPECT_EQ(finale->floor().motion_mode(), expected.random_integer(1, 8));
  EXPECT_EQ(offline.show->random.state(), expected.state());
  EXPECT_EQ(finale->floor().mode_time(), 0.0);
}

}  // namespace
}  // namespace vesk
