// Playing from a later point: what is shown from there on is what a capture
// shows there, and the music picks up where it would be.
#include "base/start_point.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture_display.h"
#include "offline_show.h"
#include "timeline/seek.h"
#include "timeline/timeline.h"

namespace vesk {
namespace {

using testing::RecordingDialogs;
using testing::RecordingMusic;
using testing::TestDisplay;

uint64_t fingerprint(const uint32_t* pixels) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < kScreenPixels; ++i) h = (h ^ pixels[i]) * 1099511628211ull;
  return h;
}

constexpr int32_t kFps = 60;
constexpr int64_t kLiveFrames = 150;

// The live side: its own clock counting only what it shows.
struct Live {
  explicit Live(int64_t count = kLiveFrames) : display(clock, {}, count - 1) {
    display.frame_callback = [this](int64_t, const uint32_t* p) {
      frames.push_back(fingerprint(p));
    };
  }
  CaptureClock clock{kFps};
  TestDisplay display;
  RecordingMusic music{clock};
  std::vector<uint64_t> frames;
};

// The window's way from a point: unseen up to it through a seek, then live,
// every pass presented. The exit status, kExitFailure when it cannot go live.
int32_t play_from(StartPoint& start, Show& show,
                  const std::function<bool(Engine&, CaptureClock&)>& to_point) {
  auto scenes = std::make_unique<Scenes>();
  ShowEngine engine(show, *scenes);
  start.skip();
  if (!to_point(engine, start.skip_clock())) {
    // The show ended unseen.
    return engine.status();
  }
  if (!start.go_live()) {
    shut_down(show);
    return kExitFailure;
  }
  while (engine.step()) show.present();
  return engine.status();
}

int32_t play_from_scene(StartPoint& start, Show& show, const char* scene) {
  return play_from(start, show, [scene](Engine& engine, CaptureClock& clock) {
    return seek_to_row(engine, clock, nullptr, scene_number_named(scene));
  });
}

// Frames `first` onwards of the whole show, as a capture makes them.
struct Capture {
  explicit Capture(int64_t first, int64_t count)
      : display(clock, {}, first + count - 1), music(clock) {
    display.frame_callback = [this, first](int64_t n, const uint32_t* p) {
      if (n >= first) frames.push_back(fingerprint(p));
    };
    auto show = std::make_unique<Show>(Platform{display, clock, music, dialogs});
    auto scenes = std::make_unique<Scenes>();
    EXPECT_THROW(run_show(*show, *scenes), CaptureComplete);
    volume = show->music_volume;
  }
  CaptureClock clock{kFps};
  TestDisplay display;
  RecordingMusic music;
  RecordingDialogs dialogs;
  std::vector<uint64_t> frames;
  double volume = 0.0;
};

TEST(StartPoint, FromASceneShowsWhatACaptureShowsThereAndPicksUpTheMusic) {
  {
    const char* scene = "tunnel";
    Live live;
    StartPoint start(kFps, live.clock, live.display, live.music);
    RecordingDialogs dialogs;
    auto show = std::make_unique<Show>(Platform{start.display(), start.clock(), start.music(),
                                                dialogs});
    EXPECT_THROW(play_from_scene(start, *show, scene), CaptureComplete);

    // Nothing is opened or shown before the scene begins.
    EXPECT_EQ(live.display.opens, 1);
    ASSERT_EQ(live.frames.size(), static_cast<size_t>(kLiveFrames));
    const int64_t first = start.live_frame();
    Capture capture(first, kLiveFrames);
    EXPECT_EQ(show->scene_number, scene_number_named(scene));
    EXPECT_EQ(live.frames, capture.frames);

    // The music started unheard in the loading screen; live, it starts as far
    // into the module as the capture's has played by the first live frame.
    ASSERT_GE(capture.music.start_frame, 0);
    EXPECT_EQ(live.music.calls, (std::vector<std::string>{"prepare", "start"}));
    EXPECT_EQ(live.music.start_frame, 0);
    EXPECT_DOUBLE_EQ(live.music.start_seconds,
                     static_cast<double>(first - capture.music.start_frame) / kFps);
  }
}

TEST(StartPoint, FromSecondsGoesLiveAtTheFirstFrameAtOrPastThem) {
  Live live;
  StartPoint start(kFps, live.clock, live.display, live.music);
  RecordingDialogs dialogs;
  auto show =
      std::make_unique<Show>(Platform{start.display(), start.clock(), start.music(), dialogs});
  EXPECT_THROW(play_from(start, *show,
                         [](Engine& engine, CaptureClock& clock) {
                           return seek(engine, clock, nullptr, frame_at_seconds(30.01, kFps));
                         }),
               CaptureComplete);
  EXPECT_EQ(start.live_frame(), 1801);  // 1800 / 60 = 30.0 is before it
  Capture capture(1801, kLiveFrames);
  EXPECT_EQ(live.frames, capture.frames);
}

TEST(StartPoint, AFinaleFadingOutAtThePointHandsOverItsVolume) {
  // Escape is pressed unseen at frame 7000 of a show whose finale is showing
  // by then; the point lies in the fade-out, with the volume already lowered.
  Live live(1000);
  StartPoint start(kFps, live.clock, live.display, live.music);
  RecordingDialogs dialogs;
  auto show =
      std::make_unique<Show>(Platform{start.display(), start.clock(), start.music(), dialogs});
  // The unseen part reads no keys: ask for a stop instead, which the finale
  // honours once it shows, then go live ten passes into its fade-out.
  int64_t passes_in_fade = -1;
  auto reached = [&] {
    if (show->scene_number == 8 && show->music_volume < 100.0) ++passes_in_fade;
    if (show->scene_number == 8 && !start.display().stop_requested()) {
      start.display().request_stop();
    }
    return passes_in_fade >= 10;
  };
  EXPECT_EQ(play_from(start, *show,
                      [&](Engine& engine, CaptureClock& clock) {
                        return seek(engine, clock, nullptr, 1 << 30, reached);
                      }),
            kExitSuccess);
  ASSERT_FALSE(live.music.volumes.empty());
  // 100 - 1.65 x 11 = 81.85, handed over before the music starts.
  EXPECT_EQ(live.music.volumes.front(), std::make_pair(int64_t{0}, 82));
  EXPECT_EQ(live.music.calls.back(), "stop_and_free");
}

TEST(StartPoint, WithoutAPointEverythingGoesStraightThrough) {
  Live live;
  StartPoint start(kFps, live.clock, live.display, live.music);
  RecordingDialogs dialogs;
  auto show =
      std::make_unique<Show>(Platform{start.display(), start.clock(), start.music(), dialogs});
  auto scenes = std::make_unique<Scenes>();
  EXPECT_THROW(run_show(*show, *scenes), CaptureComplete);
  EXPECT_TRUE(start.live());
  EXPECT_EQ(start.live_frame(), -1);
  Capture capture(0, kLiveFrames);
  EXPECT_EQ(live.frames, capture.frames);
}

TEST(StartPoint, MusicStoppedBeforeThePointStaysSilentAndAStopAfterItPassesOn) {
  const struct {
    const char* name;
    bool stop_unseen;  // stopped again before the point
  } cases[] = {{"started and stopped unseen", true}, {"started unseen", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Live live;
    StartPoint start(kFps, live.clock, live.display, live.music);
    start.skip();
    std::vector<uint32_t> picture(kScreenPixels, 0);
    start.display().open("Vesk", 640, 480);
    ASSERT_EQ(start.music().prepare(), MusicFailure::none);
    start.music().start_from(0.0);
    if (c.stop_unseen) start.music().stop();
    // One second of unseen passes, then live.
    for (int32_t i = 0; i < kFps; ++i) start.skip_clock().count_present();
    ASSERT_TRUE(start.go_live());
    start.display().present(picture.data());
    // Live: nothing started when the music had been stopped by then.
    EXPECT_EQ(live.music.start_frame, c.stop_unseen ? -1 : 0);
    start.music().stop();
    EXPECT_EQ(live.music.calls.back(), "stop");
    EXPECT_EQ(live.music.calls.size(), c.stop_unseen ? 2u : 3u);
  }
}

// A display that cannot be opened.
class BrokenDisplay final : public Display {
 public:
  int32_t open(const char*, int32_t, int32_t) override { return 0; }
  int32_t present(const uint32_t*) override { return 1; }
  void close() override {}
};

TEST(StartPoint, ADisplayThatCannotOpenAtThePointEndsTheShowWithoutAPass) {
  CaptureClock clock(kFps);
  BrokenDisplay broken;
  RecordingMusic music(clock);
  StartPoint start(kFps, clock, broken, music);
  RecordingDialogs dialogs;
  auto show =
      std::make_unique<Show>(Platform{start.display(), start.clock(), start.music(), dialogs});
  EXPECT_EQ(play_from_scene(start, *show, "title"), kExitFailure);
  EXPECT_TRUE(start.open_failed());
  // Up to the point, not one pass of the scene.
  EXPECT_EQ(show->scene_number, scene_number_named("loading"));
  EXPECT_EQ(music.calls.back(), "stop_and_free");
}

TEST(StartPoint, AStopAskedForBeforeThePointEndsTheShowUnseen) {
  // A stop asked for at a few stages of the unseen part: the loading screen,
  // a scene, the finale's fade-in. The show ends soon after, never going live.
  for (const int64_t asked_at : {int64_t{30}, int64_t{2000}, int64_t{6450}}) {
    Live live;
    StartPoint start(kFps, live.clock, live.display, live.music);
    int64_t passes = 0;
    start.stop_when([&passes, asked_at] { return ++passes >= asked_at; });
    RecordingDialogs dialogs;
    auto show = std::make_unique<Show>(Platform{start.display(), start.clock(), start.music(),
                                                dialogs});
    EXPECT_EQ(play_from(start, *show,
                        [&start](Engine& engine, CaptureClock& clock) {
                          return seek(engine, clock, nullptr, frame_at_seconds(3600.0, kFps), [&] {
                            start.unseen_pass();
                            return false;
                          });
                        }),
              kExitSuccess)
        << asked_at;
    EXPECT_FALSE(start.live()) << asked_at;
    EXPECT_EQ(live.display.opens, 0) << asked_at;
    // The finale takes its fade-in and fade-out, a few seconds of passes.
    EXPECT_LT(passes, asked_at + 8 * kFps) << asked_at;
  }
}

// The names of the files a capture from a start point writes, when it ends
// three frames after `point`.
std::vector<std::string> captured_from(const std::function<bool(const Show&, Clock&)>& reached,
                                       int64_t point) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vesk-start-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  CaptureClock clock(kFps);
  SilentMusic music;
  RecordingDialogs dialogs;
  CaptureSettings settings;
  settings.path = folder;
  settings.end_frame = point + 3;
  {
    CaptureDisplay display(clock, settings);
    auto show = std::make_unique<Show>(Platform{display, clock, music, dialogs});
    const Show& shown = *show;
    display.write_from_when([&] { return reached(shown, clock); });
    auto scenes = std::make_unique<Scenes>();
    EXPECT_THROW(run_show(*show, *scenes), CaptureComplete);
    display.finish();
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::filesystem::remove_all(folder);
  return names;
}

TEST(StartPoint, ACaptureFromThePointWritesFromTheFrameAWindowGoesLiveAt) {
  // Where a window would go live for the scene.
  Live live(1);
  StartPoint start(kFps, live.clock, live.display, live.music);
  RecordingDialogs dialogs;
  auto show =
      std::make_unique<Show>(Platform{start.display(), start.clock(), start.music(), dialogs});
  const int32_t rings = scene_number_named("rings");
  EXPECT_THROW(play_from_scene(start, *show, "rings"), CaptureComplete);
  const int64_t point = start.live_frame();
  ASSERT_GT(point, 0);

  auto name = [](int64_t n) {
    char text[32];
    std::snprintf(text, sizeof text, "frame-%05lld.png", static_cast<long long>(n));
    return std::string(text);
  };
  EXPECT_EQ(captured_from([&](const Show& s, Clock&) { return s.scene_number >= rings; }, point),
            (std::vector<std::string>{name(point), name(point + 1), name(point + 2),
                                      name(point + 3)}));
  // Seconds: the first frame whose show time is at or past them.
  EXPECT_EQ(captured_from([](const Show&, Clock& c) { return c.seconds() >= 30.01; }, 1801),
            (std::vector<std::string>{name(1801), name(1802), name(1803), name(1804)}));
}

}  // namespace
}  // namespace vesk
