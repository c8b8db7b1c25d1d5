// Start-up, timeline and shutdown, with every scene on offline parts.
#include "timeline/timeline.h"

#include <gtest/gtest.h>

#include <memory>

#include "offline_show.h"

namespace vesk {
namespace {

using testing::OfflineShow;

struct ShowRun {
  explicit ShowRun(std::vector<ScheduledKey> keys = {}, int64_t last_frame = -1, int32_t fps = 60)
      : offline(std::move(keys), last_frame, fps), scenes(std::make_unique<Scenes>()) {}
  int32_t play() {
    try {
      return run_show(*offline.show, *scenes);
    } catch (const CaptureComplete&) {
      shut_down(*offline.show);
      return -1;
    }
  }
  OfflineShow offline;
  std::unique_ptr<Scenes> scenes;
};

TEST(StartUp, PresentsTheLoadingFrameThenOncePerLoad) {
  ShowRun run({}, 10);
  std::vector<int64_t> frames;
  run.offline.display.frame_callback = [&](int64_t n, const uint32_t* pixels) {
    frames.push_back(n);
    // The loading frame: the grey bar frame and its black well, no bar yet.
    EXPECT_EQ(pixels[432 * 640 + 30], 0x808080u) << n;
    EXPECT_EQ(pixels[433 * 640 + 31], 0u) << n;
    EXPECT_EQ(pixels[434 * 640 + 32], 0u) << n;
  };
  EXPECT_EQ(run.play(), -1);
  // Frames 0..9 come from the start-up, frame 10 is the loading screen's first pass.
  EXPECT_EQ(frames.size(), 11u);
  // The music is prepared after the last load, before the loading screen.
  ASSERT_GE(run.offline.music.calls.size(), 1u);
  EXPECT_EQ(run.offline.music.calls[0], "prepare");
  EXPECT_EQ(run.offline.show->quit_flag, 1);
}

TEST(StartUp, DisplayThatCannotOpenEndsWith255) {
  struct FailingDisplay final : Display {
    int32_t open(const char*, int32_t, int32_t) override { return 0; }
    int32_t present(const uint32_t*) override {
      ++presents;
      return 1;
    }
    void close() override {}
    int32_t presents = 0;
  } display;
  CaptureClock clock(60);
  SilentMusic music;
  testing::RecordingDialogs dialogs;
  auto show = std::make_unique<Show>(Platform{display, clock, music, dialogs});
  auto scenes = std::make_unique<Scenes>();
  EXPECT_EQ(run_show(*show, *scenes), kExitFailure);
  EXPECT_EQ(display.presents, 0);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST(StartUp, MusicThatCannotBePreparedShowsItsMessageAndEndsWith255) {
  const struct {
    MusicFailure failure;
    const char* message;
  } cases[] = {{MusicFailure::version, "Error: BASS version 2.2 or above required"},
               {MusicFailure::device, "Error: BASS_Init failed"},
               {MusicFailure::load, "Can't load resource music "}};
  for (const auto& c : cases) {
    ShowRun run;
    run.offline.music.failure = c.failure;
    EXPECT_EQ(run.play(), kExitFailure);
    ASSERT_EQ(run.offline.dialogs.messages.size(), 1u);
    EXPECT_EQ(run.offline.dialogs.messages[0], std::string("Music Player from Resource|") + c.message);
    EXPECT_EQ(run.offline.display.closes, 0);  // the display is left open
    EXPECT_EQ(run.offline.show->quit_flag, 0);
  }
}

TEST(Timeline, EscapeOnTheLoadingScreenSkipsEveryScene) {
  ShowRun run({{20, kKeyEscape}});
  EXPECT_EQ(run.play(), kExitSuccess);
  // Read at the end of frame 20's pass, tested in the next one.
  EXPECT_EQ(run.offline.display.frames(), 22);
  EXPECT_EQ(run.offline.show->quit_flag, 3);
  // The bar was not full yet: the music never started, but is still freed.
  const std::vector<std::string> calls = {"prepare", "stop_and_free"};
  EXPECT_EQ(run.offline.music.calls, calls);
  EXPECT_EQ(run.offline.display.closes, 1);
}

TEST(Timeline, RunsEveryLoopAndEndsAfterTheFinalesFadeOut) {
  // The loading screen takes at most 16 s and each scene 13 s: at 60 frames
  // per second the finale is showing by frame 7000.
  ShowRun run({{7000, kKeyEscape}});
  EXPECT_EQ(run.play(), kExitSuccess);
  EXPECT_NE(run.offline.show->quit_flag, 3);  // the finale never sets it
  const std::vector<std::string> calls = {"prepare", "start", "stop_and_free"};
  EXPECT_EQ(run.offline.music.calls, calls);
  // Escape is tested in the next pass, which starts the 3000 ms fade-out;
  // the finale closes the display and the shutdown closes it once more.
  EXPECT_EQ(run.offline.display.frames(), 7000 + 1 + 180 + 1);
  EXPECT_EQ(run.offline.display.closes, 2);
  ASSERT_FALSE(run.offline.music.volumes.empty());
  EXPECT_EQ(run.offline.music.volumes.back().second, 0);
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

TEST(Timeline, EscapeOnceTheCreditsHaveGoneRoundEndsTheShowWithTheFinalesFade) {
  // A capture without an end presses Escape when the credits list has gone
  // round once; at 30 frames a second the fade-out is 90 passes.
  testing::OfflineShow* offline = nullptr;
  ShowRun run({}, -1, 30);
  offline = &run.offline;
  const Finale& finale = run.scenes->finale;
  int64_t pressed = -1;
  offline->display.press_escape_once([&] {
    if (finale.rounds() == 0) return false;
    pressed = offline->clock.presents();
    return true;
  });
  std::vector<uint32_t> brightest;  // the brightest channel of every frame
  offline->display.frame_callback = [&](int64_t, const uint32_t* pixels) {
    uint32_t most = 0;
    for (int32_t i = 0; i < kScreenPixels; i += 7) {
      const uint32_t p = pixels[i];
      most = std::max({most, p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF});
    }
    brightest.push_back(most);
  };
  EXPECT_EQ(run.play(), kExitSuccess);
  ASSERT_GT(pressed, 0);
  // The whole list went round: the first line was not laid out again.
  EXPECT_EQ(finale.rounds(), 1);
  EXPECT_EQ(finale.line_number(), 0);
  EXPECT_EQ(finale.text_state(), Finale::lay_out_line);
  // Escape is tested in the next pass, which starts the 3 s fade-out.
  EXPECT_EQ(offline->display.frames(), pressed + 1 + 90 + 1);
  ASSERT_EQ(static_cast<int64_t>(brightest.size()), offline->display.frames());
  EXPECT_GT(brightest[static_cast<size_t>(pressed)], 100u);
  EXPECT_EQ(brightest.back(), 0u);
  for (size_t n = static_cast<size_t>(pressed) + 2; n < brightest.size(); ++n) {
    EXPECT_LE(brightest[n], brightest[n - 1]) << n;
  }
  // The music fades with the picture, to silence.
  ASSERT_FALSE(offline->music.volumes.empty());
  EXPECT_EQ(offline->music.volumes.front().first, pressed + 2);
  EXPECT_EQ(offline->music.volumes.back().second, 0);
}

}  // namespace
}  // namespace vesk
