// The player's actions on a running show: each lands on the very frame a
// continuous run shows at the frame it aims for, and the music and the volume
// follow.
#include "timeline/player_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/dialogs.h"
#include "base/offline_display.h"
#include "listening_music.h"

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
    while (c->row_starts[kSceneCount - 1] < 0 || show.engine.passes() < c->row_starts.back() + 8 * kFps) {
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

class ShowingDisplay final : public Display {
 public:
  int32_t open(const char*, int32_t, int32_t) override { return ++opens_, 1; }
  int32_t present(const uint32_t*) override { return 1; }
  void close() override {}
  int32_t opens_ = 0;
};

// How the states are filled: on a thread (the window), or a pass at a time
// when the player asks (the page).
enum class Fill { thread, idle };

std::unique_ptr<StateFilling> filling_of(Fill fill) {
  if (fill == Fill::thread) return std::make_unique<ThreadFilling>(kFps);
  return std::make_unique<IdleFilling>(kFps);
}

// The show as a window or a page runs it, the player core beside it.
struct Watched {
  explicit Watched(Fill fill) : filling(filling_of(fill)) {}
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
  std::unique_ptr<StateFilling> filling;
  PlayerCore core{engine, *show, start, volume, *filling};

  // Every state kept.
  void fill_all() { core.wait_until_filled(); }
};

// One show for all the cases of each fill, its states filled once; gone (a
// filler thread stopped) before the program ends.
class PlayerCoreTest : public ::testing::TestWithParam<Fill> {
 protected:
  static void TearDownTestSuite() { shared_.clear(); }
  static Watched& watched() {
    std::unique_ptr<Watched>& w = shared_[GetParam()];
    if (w == nullptr) w = std::make_unique<Watched>(GetParam());
    return *w;
  }

 private:
  static std::map<Fill, std::unique_ptr<Watched>> shared_;
};

std::map<Fill, std::unique_ptr<Watched>> PlayerCoreTest::shared_;

INSTANTIATE_TEST_SUITE_P(Fills, PlayerCoreTest, ::testing::Values(Fill::thread, Fill::idle),
                         [](const auto& info) {
                           return info.param == Fill::thread ? "OnAThread" : "WhenAsked";
                         });

TEST_P(PlayerCoreTest, ActionsLandOnTheContinuousRunsFrames) {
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

// A scene's start asked for at once (a start point), before the filler has
// met the scene: this thread computes the way itself, drawing only what the
// scene's first pass builds on, and lands on the continuous run's frame.
TEST(PlayerCoreFromTheStart, ASceneAskedForAtOnceIsTheContinuousRunsFrame) {
  const Continuous& c = continuous();
  for (const int32_t row : {2, 3, 6, 7, kSceneCount - 1}) {
    SCOPED_TRACE("scene " + std::string(scene_name(row)));
    Watched w(Fill::thread);
    ASSERT_TRUE(w.core.seek_to_scene(row));
    EXPECT_EQ(w.core.frame(), c.row_starts[row]);
    EXPECT_EQ(fingerprint(w.show->frame), c.frames.at(c.row_starts[row]));
  }
}

TEST_P(PlayerCoreTest, SeeksOnStopAtTheEndOfTheCreditsFirstRound) {
  Watched& w = watched();
  w.fill_all();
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

TEST_P(PlayerCoreTest, FramesOneByOneWhilePausedAreTheCapturesFrames) {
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

TEST_P(PlayerCoreTest, TheUsersVolumeMultipliesTheShows) {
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

TEST_P(PlayerCoreTest, StatusSaysTheTimeAndTheScene) {
  Watched& w = watched();
  const Continuous& c = continuous();
  w.fill_all();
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

// Passes on the live clock (a window or a page playing from its start) read
// other times than a capture's, so that the show's phases, its random numbers
// and the waves' noise tables take other turns there. A seek from such a show
// lands on the capture's frame all the same, the waves' included, and so does
// one made while it plays on over the end of a scene.
TEST_P(PlayerCoreTest, AfterPassesOnTheLiveClockSeeksLandOnTheCapturesFrames) {
  const Continuous& c = continuous();
  Watched w(GetParam());
  const auto play = [&](int32_t passes) {
    for (int32_t i = 0; i < passes; ++i) {
      w.clock.seconds_ += 0.0291 + 0.003 * (i % 5);
      ASSERT_TRUE(w.engine.step());
      w.show->present();
    }
  };
  play(40);
  const int64_t waves = c.row_starts[5] + 10 * kFps - 10;
  ASSERT_TRUE(w.core.seek_to(waves));
  EXPECT_EQ(fingerprint(w.show->frame), c.frames.at(waves));
  play(25);
  EXPECT_TRUE(w.core.act(PlayerAction::forward));
  const int64_t to = w.core.frame();
  EXPECT_GT(to, waves + 5 * kFps);
  EXPECT_EQ(fingerprint(w.show->frame), c.frames.at(to));
}

// A clock that moves on each time it is read: a budget of N readings lets a
// seek go N unseen passes or so.
double g_readings = 0.0;
double reading_clock() { return g_readings += 1.0; }
TimeBudget readings(double n) { return {reading_clock, g_readings + n}; }

// A page's seeks: asked for by a key, worked on a slice at a time between
// frames, the states filled only as far as the seeks need them. Each lands on
// a continuous run's frame; the slices add up to one seek.
TEST(PlayerCoreInSlices, SeeksLandOnTheContinuousRunsFramesAFewPassesAtATime) {
  const Continuous& c = continuous();
  const int64_t finale = c.row_starts[kSceneCount - 1];
  Watched w(Fill::idle);
  w.core.land_in_act(false);
  const auto land = [&](int64_t to) {
    int32_t slices = 1;
    SeekProgress progress;
    while ((progress = w.core.work(readings(40))) == SeekProgress::going) ++slices;
    EXPECT_EQ(progress, SeekProgress::landed);
    EXPECT_FALSE(w.core.seeking());
    EXPECT_EQ(w.core.frame(), to);
    EXPECT_EQ(fingerprint(w.show->frame), c.frames.at(to));
    EXPECT_EQ(w.engine.passes(), to + 1);
    return slices;
  };

  // End before anything is computed: the key computes nothing; the finale's
  // start is not known, its scene is.
  EXPECT_TRUE(w.core.act(PlayerAction::end));
  EXPECT_TRUE(w.core.seeking());
  EXPECT_EQ(w.engine.passes(), 0);
  EXPECT_EQ(w.filling->last_pass(), -1);
  EXPECT_EQ(w.core.status().scene, kSceneCount - 1);
  EXPECT_GT(land(finale), 10);
  EXPECT_TRUE(w.music.playing_);

  // Keys pressed before a seek lands add up.
  EXPECT_TRUE(w.core.act(PlayerAction::back));
  EXPECT_TRUE(w.core.act(PlayerAction::back));
  EXPECT_EQ(w.core.frame(), finale - 10 * kFps);
  land(finale - 10 * kFps);

  // Beyond the states: they are taken there, the same passes, and kept.
  EXPECT_TRUE(w.core.act(PlayerAction::end));
  land(finale);
  EXPECT_LT(w.filling->last_pass(), finale);
  EXPECT_TRUE(w.core.act(PlayerAction::forward));
  EXPECT_EQ(w.core.status().scene, kSceneCount - 1);
  land(finale + 5 * kFps);
  EXPECT_GT(w.filling->last_pass(), finale);

  // A scene and the show's start.
  EXPECT_TRUE(w.core.act(PlayerAction::previous_scene));
  land(finale);
  EXPECT_TRUE(w.core.act(PlayerAction::previous_scene));
  land(c.row_starts[kSceneCount - 2]);
  EXPECT_TRUE(w.core.act(PlayerAction::home));
  land(c.row_starts[0]);
  EXPECT_FALSE(w.music.playing_);
}

}  // namespace
}  // namespace vesk
