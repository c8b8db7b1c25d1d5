// The loading frame's geometry and the loading screen's loop on the capture clock.
#include "scenes/loading_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "offline_show.h"
#include "run_loop.h"
#include "timeline/timeline.h"

namespace vesk {
namespace {

using testing::OfflineShow;

constexpr uint32_t kGrey = 0x808080;
constexpr uint32_t kCyan = 0x00C0C0;

// The bar's drawn length, read off its middle row: the pixels of the bar's
// colour (darkened alike in every channel) from its left end.
int32_t bar_length(const uint32_t* pixels) {
  int32_t length = 0;
  for (int32_t x = 32; x < 608; ++x) {
    const uint32_t p = pixels[440 * 640 + x];
    if ((p >> 16) != 0 || (p & 255) == 0 || ((p >> 8) & 255) != (p & 255)) break;
    ++length;
  }
  return length;
}

TEST(LoadingFrame, BarLengthIsTheRoundedShareOf576) {
  const struct {
    int32_t progress, width;
  } cases[] = {{-5, 0}, {0, 0}, {10, 58}, {25, 144}, {50, 288}, {99, 570}, {100, 576}, {125, 576}, {129, 576}};
  for (const auto& c : cases) EXPECT_EQ(bar_width(c.progress), c.width) << c.progress;
}

TEST(LoadingFrame, LogoFrameWellAndBarInTheirPlaces) {
  OfflineShow offline;
  Show& show = *offline.show;
  show.images.load_image(kLogoResource, 571, 107, 9);
  for (int32_t progress : {0, 10, 25, 100, 125}) {
    SCOPED_TRACE(progress);
    show.frame.clear();
    draw_loading_frame(show, progress);
    const FrameBuffer& f = show.frame;
    // The logo's block, black pixels included, at (35, 187).
    for (int32_t i = 0; i < 107; ++i) {
      for (int32_t j = 0; j < 571; ++j) ASSERT_EQ(f.at(35 + j, 187 + i), show.images.logo(j, i));
    }
    // A grey border of one pixel round a black well one pixel wide.
    for (int32_t x = 30; x <= 609; ++x) {
      ASSERT_EQ(f.at(x, 432), kGrey);
      ASSERT_EQ(f.at(x, 447), kGrey);
    }
    for (int32_t y = 432; y <= 447; ++y) {
      ASSERT_EQ(f.at(30, y), kGrey);
      ASSERT_EQ(f.at(609, y), kGrey);
    }
    for (int32_t x = 31; x <= 608; ++x) {
      ASSERT_EQ(f.at(x, 433), 0u);
      ASSERT_EQ(f.at(x, 446), 0u);
    }
    // The bar: 12 rows from column 32, the rest of the well black.
    const int32_t length = bar_width(progress);
    for (int32_t y = 434; y <= 445; ++y) {
      ASSERT_EQ(f.at(31, y), 0u);
      ASSERT_EQ(f.at(608, y), 0u);
      for (int32_t x = 32; x < 608; ++x) ASSERT_EQ(f.at(x, y), x < 32 + length ? kCyan : 0u) << x;
    }
    // Nothing anywhere else.
    for (int32_t y = 0; y < 480; ++y) {
      for (int32_t x = 0; x < 640; ++x) {
        const bool logo = x >= 35 && x < 606 && y >= 187 && y < 294;
        const bool bar = x >= 30 && x <= 609 && y >= 432 && y <= 447;
        if (!logo && !bar) {
          ASSERT_EQ(f.at(x, y), 0u) << "(" << x << ", " << y << ")";
        }
      }
    }
  }
}

TEST(LoadingScreen, FirstPassShowsTheStartUpsLoadingFrame) {
  OfflineShow offline({}, 10);
  auto scenes = std::make_unique<Scenes>();
  std::vector<uint32_t> start_up, first_pass;
  offline.display.frame_callback = [&](int64_t n, const uint32_t* pixels) {
    if (n == 0) start_up.assign(pixels, pixels + kScreenPixels);
    if (n == 10) first_pass.assign(pixels, pixels + kScreenPixels);
  };
  try {
    run_show(*offline.show, *scenes);
  } catch (const CaptureComplete&) {
  }
  ASSERT_EQ(first_pass.size(), static_cast<size_t>(kScreenPixels));
  EXPECT_EQ(start_up, first_pass);
  EXPECT_EQ(bar_length(first_pass.data()), 0);
}

// The loading screen alone, from the capture clock's start: frame n is drawn
// in the pass that reads n / 60 s.
struct LoadingRun {
  explicit LoadingRun(std::vector<ScheduledKey> keys = {}) : offline(std::move(keys)) {
    offline.show->images.load_image(kLogoResource, 571, 107, 9);
    offline.display.frame_callback = [&](int64_t, const uint32_t* pixels) {
      bars.push_back(bar_length(pixels));
      bar_pixels.push_back(pixels[440 * 640 + 32]);
      bool black = true;
      for (int32_t i = 0; i < kScreenPixels && black; ++i) black = pixels[i] == 0;
      all_black.push_back(black);
    };
    testing::run_loop(*offline.show, screen, kTimeline[0]);
  }
  OfflineShow offline;
  LoadingScreen screen;
  std::vector<int32_t> bars;
  std::vector<uint32_t> bar_pixels;
  std::vector<bool> all_black;
};

TEST(LoadingScreen, StepsEvery1200MsThenStartsTheMusicAndFadesFor4000Ms) {
  LoadingRun run;
  const int64_t start = run.offline.music.start_frame;
  ASSERT_GT(start, 0);
  ASSERT_EQ(run.offline.music.calls, std::vector<std::string>{"start"});
  EXPECT_GE(run.screen.progress(), 100);
  EXPECT_LE(run.screen.progress(), 129);

  // A step shows one pass after the pass that took it. The first comes at
  // 1200 ms (frame 72), every further one 1200 ms after the one before.
  std::vector<int64_t> changes;
  for (int64_t n = 1; n <= start; ++n) {
    if (run.bars[n] != run.bars[n - 1]) changes.push_back(n);
  }
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes[0], 73);
  for (size_t i = 1; i < changes.size(); ++i) {
    EXPECT_GE(changes[i] - changes[i - 1], 72);
    EXPECT_LE(changes[i] - changes[i - 1], 73);
  }
  // Four to ten steps fill it; the step that fills it is taken in the pass
  // that starts the music, which still shows the old length undarkened.
  EXPECT_GE(changes.size() + 1, 4u);
  EXPECT_LE(changes.size() + 1, 10u);
  EXPECT_GE(start - (changes.back() - 1), 72);
  EXPECT_LE(start - (changes.back() - 1), 73);
  EXPECT_LT(run.bars[start], 576);
  EXPECT_EQ(run.bar_pixels[start], kCyan);

  // Then the full bar, darkened by 3 more every pass: black from the 85th
  // fade pass, and the loop ends in the pass 4000 ms after the music started.
  EXPECT_EQ(run.bars[start + 1], 576);
  EXPECT_EQ(run.bar_pixels[start + 1], 0x00BDBDu);
  EXPECT_EQ(run.bar_pixels[start + 63], 0x000303u);
  EXPECT_EQ(run.bar_pixels[start + 64], 0u);
  EXPECT_FALSE(run.all_black[start + 84]);
  for (int64_t n = start + 85; n < static_cast<int64_t>(run.all_black.size()); ++n) {
    ASSERT_TRUE(run.all_black[n]) << n;
  }
  EXPECT_EQ(run.offline.display.frames(), start + 241);
  EXPECT_EQ(run.offline.show->quit_flag, 0);
}

TEST(LoadingScreen, EscapeEndsItInEitherState) {
  const int64_t start = LoadingRun().offline.music.start_frame;
  const struct {
    int64_t key_frame;
    bool music_started;
  } cases[] = {
      {20, false},
      {start - 2, false},
      // Seen in the pass that fills the bar: the music starts before the key test.
      {start - 1, true},
      {start + 10, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key_frame);
    LoadingRun run({{c.key_frame, kKeyEscape}});
    // Read at the end of the key's pass, seen in the next one, which ends the loop.
    EXPECT_EQ(run.offline.display.frames(), c.key_frame + 2);
    EXPECT_EQ(run.offline.show->quit_flag, 3);
    EXPECT_EQ(run.offline.music.start_frame >= 0, c.music_started);
    EXPECT_EQ(run.offline.music.calls.size(), c.music_started ? 1u : 0u);
  }
}

}  // namespace
}  // namespace vesk
