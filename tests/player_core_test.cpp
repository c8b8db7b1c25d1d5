// The player's actions on a running show: each lands on the very frame a
// continuous run shows at the frame it aims for, and the music and the volume
// follow.
#include "timeline/player_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/dialogs.h"
#include "base/offline_display.h"

namespace vesk {
namespace {

constexpr int32_t kFps = 30;

uint64_t fingerprint(const FrameBuffer& frame) {
  uint64_t h = 1469598103934665603ull;
  for (const uint32_t p : frame.pixels) h = (h ^ p) * 1099511628211ull;
  return h;
}

// A continuous capture's frames (as fingerprints), where each loop begins and
// the pass in which the music starts.
struct Continuous {
  std::vector<uint64_t> frames;
  std::vector<int64_t> row_starts = std::vector<int64_t>(kSceneCount, -1);
  int64_t music_start = -1;
};

const Continuous& continuous() {
  static const Continuous* run = [] {
    auto* c = new Continuous;
    UnseenShow show(kFps);
    // Up to a few seconds into the finale.
    while (c->row_starts[kSceneCount - 1] < 0 || show.engine.passes() < c->row_starts.back() + 4 * kFps) {
      const int64_t n = show.engine.passes();
      if (!show.engine.step()) break;
      show.show->present();
      c->frames.push_back(fingerprint(show.show->frame));
      const int32_t row = show.engine.row();
      if (row >= 0 && c->row_starts[row] < 0 && n >= kStartUpPasses) c->row_starts[row] = n;
    }
    c->music_start = show.engine.music_start_pass();
    return c;
  }();
  return *run;
}

// A clock that a test moves by hand: a live clock held still, as in a pause.
class HeldClock final : public Clock {
 public:
  double seconds() override { return seconds_; }
  double seconds_ = 0.0;
};

class ShowingDisplay final : public Display {
 public:
  int32_t open(const char*, int32_t, int32_t) override { return ++opens_, 1; }
  int32_t present(const uint32_t*) override { return 1; }
  void close() override {}
  int32_t opens_ = 0;
};

class ListeningMusic final : public Music {
 public:
  MusicFailure prepare() override { return MusicFailure::none; }
  void start_from(double seconds) override { playing_ = true, from_ = seconds; }
  void stop() override { playing_ = false; }
  void set_volume(int32_t volume) override { volume_ = volume; }
  void stop_and_free() override { playing_ = false; }
  bool playing_ = false;
  double from_ = -1.0;
  int32_t volume_ = 100;
};

// The show as a window runs it, the player core beside it.
struct Watched {
  HeldClock clock;
  ShowingDisplay display;
  ListeningMusic music;
  UserVolume volume{music};
  StartPoint start{kFps, clock, display, volume};
  StderrDialogs dialogs;
  std::unique_ptr<Show> show =
      std::make_unique<Show>(Platform{start.display(), start.clock(), start.music(), dialogs});
  std::unique_ptr<Scenes> scenes = std::make_unique<Scenes>();
  ShowEngine engine{*show, *scenes};
  PlayerCore core{engine, *show, start, volume};
};

// One show for all the cases, its states filled once; gone (the filler
// stopped) before the program ends.
class PlayerCoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { shared_ = std::make_unique<Watched>(); }
  static void TearDownTestSuite() { shared_.reset(); }
  static Watched& watched() { return *shared_; }

 private:
  static std::unique_ptr<Watched> shared_;
};

std::unique_ptr<Watched> PlayerCoreTest::shared_;

TEST_F(PlayerCoreTest, ActionsLandOnTheContinuousRunsFrames) {
  const Continuous& c = continuous();
  const auto& row = c.row_starts;
  const int64_t s = kFps;
  const int32_t finale = kSceneCount - 1;
  const struct {
    const char* what;
    int64_t from;
    PlayerAction action;
    int64_t to;
  } cases[] = {
      {"5 s on, in bump", row[2] + 3 * s, PlayerAction::forward, row[2] + 8 * s},
      {"5 s back, in rings", row[3] + 9 * s, PlayerAction::back, row[3] + 4 * s},
      {"5 s back over a scene's start", row[4] + 2 * s, PlayerAction::back, row[4] - 3 * s},
      {"1 s on, in waves", row[5] + 5 * s, PlayerAction::forward_short, row[5] + 6 * s},
      {"1 s back, in tunnel", row[6] + 5 * s, PlayerAction::back_short, row[6] + 4 * s},
      {"a frame on", row[7] + 100, PlayerAction::frame_forward, row[7] + 101},
      {"a frame back", row[7] + 100, PlayerAction::frame_back, row[7] + 99},
      {"a frame on from a scene's last", row[3] - 1, PlayerAction::frame_forward, row[3]},
      {"a frame back into the scene before", row[3], PlayerAction::frame_back, row[3] - 1},
      {"next scene", row[2] + 5 * s, PlayerAction::next_scene, row[3]},
      {"next scene from its last frame", row[4] - 1, PlayerAction::next_scene, row[4]},
      {"previous: this scene's start", row[5] + 5 * s, PlayerAction::previous_scene, row[5]},
      {"previous, early in a scene: the one before", row[5] + s, PlayerAction::previous_scene,
       row[4]},
      {"previous, early in the title: loading", row[1] + 10, PlayerAction::previous_scene, row[0]},
      {"home", row[6] + 3 * s, PlayerAction::home, row[0]},
      {"end", row[1] + 3 * s, PlayerAction::end, row[finale]},
      {"next scene into the finale", row[7] + 2 * s, PlayerAction::next_scene, row[finale]},
      {"back from the finale", row[finale] + 3 * s, PlayerAction::back, row[finale] - 2 * s},
      {"back before the start stops at it", row[0] + 2 * s, PlayerAction::back, row[0]},
      {"5 s on from the loading screen, music not yet started", row[0] + 10,
       PlayerAction::forward, row[0] + 10 + 5 * s},
  };
  Watched& w = watched();
  for (const auto& t : cases) {
    SCOPED_TRACE(std::string(t.what) + ", from frame " + std::to_string(t.from));
    ASSERT_TRUE(w.core.seek_to(t.from));
    ASSERT_EQ(w.core.frame(), t.from);
    ASSERT_EQ(fingerprint(w.show->frame), c.frames.at(t.from));
    EXPECT_TRUE(w.core.act(t.action));
    EXPECT_EQ(w.core.frame(), t.to);
    EXPECT_EQ(fingerprint(w.show->frame), c.frames.at(t.to));
    // The music plays from where a continuous run's is at the frame.
    if (t.to >= c.music_start) {
      EXPECT_TRUE(w.music.playing_);
      EXPECT_DOUBLE_EQ(w.music.from_, static_cast<double>(t.to - c.music_start) / kFps);
    } else {
      EXPECT_FALSE(w.music.playing_);
    }
    // And the show goes on from there, the clock held still as in a pause:
    // the next pass is the frame's own again, never a later one.
    EXPECT_EQ(w.engine.passes(), t.to + 1);
  }
  // One window all along.
  EXPECT_EQ(w.display.opens_, 1);
}

TEST_F(PlayerCoreTest, SeeksOnStopAtTheEndOfTheCreditsFirstRound) {
  Watched& w = watched();
  w.core.wait_until_filled();
  const int64_t end = w.core.length();
  ASSERT_TRUE(w.core.seek_to(end - 2 * kFps));
  EXPECT_TRUE(w.core.act(PlayerAction::forward));
  EXPECT_EQ(w.core.frame(), end);
  // There it changes nothing; going back still works.
  EXPECT_FALSE(w.core.act(PlayerAction::forward));
  EXPECT_FALSE(w.core.act(PlayerAction::forward_short));
  EXPECT_EQ(w.core.frame(), end);
  EXPECT_TRUE(w.core.act(PlayerAction::back_short));
  EXPECT_EQ(w.core.frame(), end - kFps);
}

TEST_F(PlayerCoreTest, FramesOneByOneWhilePausedAreTheCapturesFrames) {
  const Continuous& c = continuous();
  Watched& w = watched();
  const int64_t from = c.row_starts[6] + 2 * kFps;
  ASSERT_TRUE(w.core.seek_to(from));
  for (int64_t n = from + 1; n <= from + 12; ++n) {
    ASSERT_TRUE(w.core.act(PlayerAction::frame_forward));
    ASSERT_EQ(w.core.frame(), n);
    ASSERT_EQ(fingerprint(w.show->frame), c.frames.at(n)) << "frame " << n;
  }
}

TEST_F(PlayerCoreTest, TheUsersVolumeMultipliesTheShows) {
  Watched& w = watched();
  const Continuous& c = continuous();
  ASSERT_TRUE(w.core.seek_to(c.row_starts[3]));
  EXPECT_EQ(w.music.volume_, 100);
  const struct {
    PlayerAction action;
    int32_t user;
    bool muted;
    int32_t heard;
  } steps[] = {
      {PlayerAction::volume_down, 90, false, 90}, {PlayerAction::volume_down, 80, false, 80},
      {PlayerAction::mute, 80, true, 0},          {PlayerAction::mute, 80, false, 80},
      {PlayerAction::mute, 80, true, 0},          {PlayerAction::volume_up, 90, false, 90},
      {PlayerAction::volume_up, 100, false, 100}, {PlayerAction::volume_up, 100, false, 100},
  };
  for (const auto& step : steps) {
    EXPECT_FALSE(w.core.act(step.action));
    EXPECT_EQ(w.core.status().volume, step.user);
    EXPECT_EQ(w.core.status().muted, step.muted);
    EXPECT_EQ(w.music.volume_, step.heard);
  }
  for (int i = 0; i < 12; ++i) w.core.act(PlayerAction::volume_down);
  EXPECT_EQ(w.core.status().volume, 0);
  EXPECT_EQ(w.music.volume_, 0);
  w.volume.set_user_volume(50);
  // The finale's music fades by the show's own steps, halved by the user's.
  const int64_t finale = c.row_starts[kSceneCount - 1];
  ASSERT_TRUE(w.core.seek_to(finale + 3 * kFps));
  EXPECT_EQ(w.music.volume_, 50);
  w.show->music_volume = 100.0;
  w.show->set_volume(37.0);
  EXPECT_EQ(w.music.volume_, 18);  // 18.5, halves to even
  w.volume.set_user_volume(100);
}

TEST_F(PlayerCoreTest, StatusSaysTheTimeAndTheScene) {
  Watched& w = watched();
  const Continuous& c = continuous();
  w.core.wait_until_filled();
  const int64_t at = c.row_starts[4] + 83;
  ASSERT_TRUE(w.core.seek_to(at));
  const PlayerStatus s = w.core.status();
  EXPECT_EQ(s.frame, at);
  EXPECT_EQ(s.scene_name, "ball");
  EXPECT_EQ(s.fps, kFps);
  // The length: the end of the credits' first round, as the filler met it.
  EXPECT_GT(s.length, c.row_starts.back() + 60 * kFps);
  char times[64];
  format_times(times, sizeof times, s);
  char expected[64];
  std::snprintf(expected, sizeof expected, "%lld:%02lld / %lld:%02lld",
                static_cast<long long>(at / kFps / 60), static_cast<long long>(at / kFps % 60),
                static_cast<long long>(s.length / kFps / 60),
                static_cast<long long>(s.length / kFps % 60));
  EXPECT_STREQ(times, expected);
  char what[64];
  describe_action(what, sizeof what, PlayerAction::next_scene, s);
  EXPECT_STREQ(what, "Scene: ball");
}

}  // namespace
}  // namespace vesk
