#include "app/run.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "base/paths.h"
#include "base/music.h"
#include "base/resources.h"
#include "base/start_point.h"
#include "base/steady_clock.h"
#include "capture/capture_display.h"
#include "capture/offline_music.h"
#include "base/user_volume.h"
#include "timeline/player_core.h"
#include "timeline/seek.h"
#include "timeline/timeline.h"
#include "window/sdl_dialogs.h"
#include "window/sdl_window.h"
#include "window/sound_device.h"

#ifdef _WIN32
#include "win32/console.h"
#endif

#ifndef VESK_VERSION
#define VESK_VERSION "0"
#endif

namespace vesk {

namespace {

// How far ahead of the music its tape goes while the saved states are filled.
constexpr double kTapeAheadWhileFilling = 20.0;  // seconds

// The first SIGINT or SIGTERM asks the show to end; the second ends the
// program at once. The handler only records the signal.
std::atomic<int> g_stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_stop_signal(int signal) {
  if (g_stop_signal.load() != 0) {
    // The default action: the process ends as killed by this signal.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  g_stop_signal.store(signal);
}

void catch_stop_signals() {
#ifdef _WIN32
  // Ctrl+C and Ctrl+Break stand for SIGINT, closing the console for SIGTERM.
  catch_console_stop_requests(g_stop_signal, SIGINT, SIGTERM);
#else
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
#endif
}

// The status of a run that a signal ended: 128 + its number, as shells report.
int32_t signal_status(int signal) { return 128 + signal; }

const char* signal_name(int signal) {
  return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

// What the progress line expects the last frame of a capture without an end
// to be: the finale's first round of the credits, Escape, and its 3 s fade.
// Until the finale's text has moved on twice it counts on the nominal length
// of a credit line; from then on on the one measured.
class ExpectedEnd {
 public:
  ExpectedEnd(const Finale& finale, int32_t fps) : finale_(finale), fps_(fps) {}

  int64_t operator()(int64_t frame) {
    const int32_t line = finale_.rounds() > 0 ? kCreditsEntries : finale_.line_number();
    if (line >= 1 && first_ < 0) first_ = frame;
    if (line >= 2 && second_ < 0) second_ = frame;
    // A line: laid out, 4 s falling, 40 dissolving passes, two to move on.
    int64_t per_line = 4 * static_cast<int64_t>(fps_) + 43;
    if (second_ >= 0) per_line = second_ - first_;
    // Loading (about 10 s), seven scenes of 13 s, the finale's 3 s fade-in.
    const int64_t line_one =
        first_ >= 0 ? first_ : static_cast<int64_t>(104 * fps_) + 1 + per_line;
    return line_one + (kCreditsEntries - 1) * per_line + 1 + 3 * static_cast<int64_t>(fps_);
  }

 private:
  const Finale& finale_;
  int32_t fps_;
  int64_t first_ = -1;   // the frame where line 1 was first seen
  int64_t second_ = -1;  // and line 2
};

// Puts the show just before the start point, unseen, on `clock`; `stop` ends
// the seek early. False when the show ends first.
bool seek_to_start(Engine& engine, CaptureClock& clock, const StartAt& at,
                   const std::function<bool()>& stop = {}) {
  if (at.scene >= 0) return seek_to_row(engine, clock, nullptr, at.scene, stop);
  return seek(engine, clock, nullptr, frame_at_seconds(at.seconds, clock.fps()), stop);
}

void say(const std::string& message) {
  std::fprintf(stderr, "vesk: %s\n", one_line(message).c_str());
}

// A capture from its start to its report: what prepare_capture makes,
// make_capture runs and report_capture tells.
struct Capture {
  std::filesystem::path path;
  std::unique_ptr<CaptureClock> clock;
  std::unique_ptr<Music> music;
  std::unique_ptr<Scenes> scenes;
  std::unique_ptr<ExpectedEnd> expected_end;
  std::unique_ptr<CaptureDisplay> display;
  std::unique_ptr<StderrDialogs> dialogs;
  std::unique_ptr<Show> show;
  // A seek to the start point stops at this pass: the first key given, or
  // the capture's own end.
  int64_t seek_limit = std::numeric_limits<int64_t>::max();
  bool ends_by_itself = false;
};

// How a capture's run went.
struct CaptureRun {
  int32_t status = kExitSuccess;  // the show's own status
  int interrupted = 0;            // the signal that ended it, or 0
  int64_t last = -1;              // the last frame made
  std::string failure;            // what went wrong with the output, or empty
};

// The first frame a start point in seconds puts a capture at, or -1 for a
// scene's start, which only the run finds.
int64_t start_frame_known(const Options& options) {
  if (!options.start || options.start->scene >= 0) return -1;
  return first_frame_at(options.start->seconds, options.fps);
}

// The first frame asked for, as messages name it: "frame 1200", or "the
// first frame of finale" while a scene's start is not reached.
std::string first_asked(const Options& options, int64_t start_frame) {
  if (start_frame < 0) start_frame = start_frame_known(options);
  if (options.start && start_frame < 0) {
    const std::string scene(scene_name(options.start->scene));
    const int64_t first = options.first_frame.value_or(0);
    if (first == 0) return "the first frame of " + scene;
    return "frame " + std::to_string(first) + " or the first of " + scene + ", if later";
  }
  int64_t first = std::max<int64_t>(start_frame, 0);
  for (const FrameRange& range : options.frame_ranges) {
    if (range.last >= first) {
      first = std::max(first, range.first);
      break;
    }
  }
  return "frame " + std::to_string(first);
}

// Checks what is there, then sets up the clock, the music, the display and
// the show. Returns the status to end with, or -1 to go on.
int32_t prepare_capture(const Options& options, Capture& c) {
  c.path = path_from_utf8(*options.capture);
  const std::filesystem::path& path = c.path;
  const bool one_file = is_video_path(path) || is_sound_path(path);
  // An earlier capture is replaced only when asked: a folder must never
  // mix the frames of two runs.
  const std::vector<std::filesystem::path> earlier = earlier_capture(path);
  if (!earlier.empty()) {
    if (!options.overwrite) {
      say(quoted_value(path.string()) + (one_file ? " already exists" : " holds an earlier capture") +
          "; --overwrite replaces it (try 'vesk --help')");
      return 2;
    }
  }
  // Frames that all lie before a start point known in advance never come.
  const int64_t start = start_frame_known(options);
  if (start >= 0 && options.last_frame && *options.last_frame < start) {
    say("--frames ends at frame " + std::to_string(*options.last_frame) +
        ", before the start point, frame " + std::to_string(start) + ": nothing written");
    return 1;
  }

  c.clock = std::make_unique<CaptureClock>(options.fps);
  c.scenes = std::make_unique<Scenes>();
  c.expected_end = std::make_unique<ExpectedEnd>(c.scenes->finale, options.fps);
  CaptureSettings settings;
  if (options.silent) {
    c.music = std::make_unique<SilentMusic>();
  } else {
    auto offline = std::make_unique<OfflineMusic>(*c.clock, find_resource(kMusicResource));
    settings.sound = offline.get();
    c.music = std::move(offline);
  }
  settings.path = path;
  // Replaced only once the new capture has a whole file to put in its place
  // (a video replaces its file as it is renamed into place).
  if (!one_file) settings.replace = earlier;
  settings.scale = options.scale > 0 ? options.scale : 1;
  settings.first_frame = options.first_frame.value_or(0);
  settings.last_frame = options.last_frame.value_or(-1);
  settings.ranges = options.frame_ranges;
  settings.end_frame = capture_end_frame(options);
  settings.length = capture_length(options);
  settings.video_size = options.video_size;
  settings.quality = options.quality;
  settings.keys = options.presses;
  settings.stop_signal = &g_stop_signal;
  const bool ends_by_itself = settings.end_frame < 0 && settings.length < 0;
  c.ends_by_itself = ends_by_itself;
  for (const ScheduledKey& key : settings.keys) c.seek_limit = std::min(c.seek_limit, key.frame);
  for (const int64_t end : {settings.end_frame, settings.last_frame}) {
    if (end >= 0) c.seek_limit = std::min(c.seek_limit, end);
  }
  if (!settings.ranges.empty()) {
    int64_t last = 0;
    for (const FrameRange& range : settings.ranges) last = std::max(last, range.last);
    c.seek_limit = std::min(c.seek_limit, last);
  }
  if (ends_by_itself) {
    // No end given: the show ends as a viewer would end it, with Escape once
    // the credits have gone round once.
    ExpectedEnd* expected_end = c.expected_end.get();
    settings.expected_end = [expected_end](int64_t frame) { return (*expected_end)(frame); };
  }
  if (const char* timeout = std::getenv("VESK_ENCODER_TIMEOUT")) {
    if (const double seconds = std::atof(timeout); seconds > 0) settings.encoder_timeout = seconds;
  }

  try {
    c.display = std::make_unique<CaptureDisplay>(*c.clock, settings);
  } catch (const CaptureError& error) {
    say(error.what());
    return 1;
  }
  if (ends_by_itself) {
    const Finale& finale = c.scenes->finale;
    c.display->press_escape_once([&finale] { return finale.rounds() > 0; });
  }
  c.dialogs = std::make_unique<StderrDialogs>();
  c.show = std::make_unique<Show>(Platform{*c.display, *c.clock, *c.music, *c.dialogs});
  if (options.start) {
    // The same point a window would start at: the first frame whose pass
    // belongs to the scene, or whose show time has reached the seconds.
    const StartAt at = *options.start;
    const Show& shown = *c.show;
    CaptureClock& clock = *c.clock;
    if (at.scene >= 0) {
      c.display->write_from_when([&shown, at] { return shown.scene_number >= at.scene; });
    } else {
      c.display->write_from_when([&clock, at] { return clock.seconds() >= at.seconds; });
    }
  }
  return -1;
}

// Runs the show until the capture or the show ends, or a signal stops it,
// and completes the output when anything was written.
CaptureRun make_capture(const Options& options, Capture& c) {
  CaptureRun run;
  try {
    try {
      ShowEngine engine(*c.show, *c.scenes);
      if (options.start) {
        // Unseen up to the point, but never past a key given for an earlier
        // frame, the capture's own end, nor the Escape a capture without an
        // end presses.
        const Finale& finale = c.scenes->finale;
        const int64_t limit = c.seek_limit;
        const bool ends_itself = c.ends_by_itself;
        seek_to_start(engine, *c.clock, *options.start, [&] {
          return engine.passes() >= limit || (ends_itself && finale.rounds() > 0);
        });
      }
      // One pass, then its frame written.
      while (engine.step()) c.show->present();
      run.status = engine.status();
      run.last = c.display->frames() - 1;
    } catch (const CaptureComplete&) {
      shut_down(*c.show);
      run.last = c.display->frames() - 1;
    } catch (const CaptureInterrupted& stop) {
      shut_down(*c.show);
      run.interrupted = stop.signal;
      run.last = stop.frame;
    }
    if (run.status != kExitSuccess || c.display->frames_written() == 0) {
      c.display->end_progress_line();
      c.display->discard();
      return run;
    }
    c.display->finish();
  } catch (const CaptureError& error) {
    c.display->end_progress_line();
    run.failure = error.what() + c.display->abandon();
    shut_down(*c.show);
  }
  return run;
}

// Says how the capture ended, and with which status.
int32_t report_capture(const Options& options, Capture& c, const CaptureRun& run) {
  if (!run.failure.empty()) {
    say(run.failure);
    return 1;
  }
  if (run.status != kExitSuccess) return run.status;
  const std::string where = quoted_value(c.path.string());
  CaptureDisplay& display = *c.display;
  if (display.frames_written() == 0) {
    const std::string before = ", before " + first_asked(options, display.start_frame()) +
                               ": nothing written";
    if (run.interrupted != 0) {
      say("stopped by " + std::string(signal_name(run.interrupted)) + " at frame " +
          std::to_string(run.last) + before);
      return signal_status(run.interrupted);
    }
    // Frames asked for end before a start point that was not yet reached.
    if (options.last_frame && run.last == *options.last_frame && display.start_frame() < 0) {
      say("--frames ended at frame " + std::to_string(run.last) + before);
      return 1;
    }
    say("the show ended at frame " + std::to_string(run.last) + before);
    return 1;
  }
  const std::string what = is_sound_path(c.path) ? "the sound of frames " : "frames ";
  const std::string frames = what + display.written_text();
  if (run.interrupted != 0) {
    display.print_summary("stopped by " + std::string(signal_name(run.interrupted)) + " at frame " +
                          std::to_string(display.last_written()) + "; " + where + " holds " +
                          frames + ", complete");
    return signal_status(run.interrupted);
  }
  display.print_summary("captured " + frames + " to " + where);
  return kExitSuccess;
}

int32_t play_capture(const Options& options) {
  Capture capture;
  if (const int32_t status = prepare_capture(options, capture); status >= 0) return status;
  const CaptureRun run = make_capture(options, capture);
  return report_capture(options, capture, run);
}

// The music as prepared, remembering how a failure came about.
class WatchedMusic final : public Music {
 public:
  explicit WatchedMusic(std::unique_ptr<Music> music) : music_(std::move(music)) {}
  MusicFailure prepare() override { return failure_ = music_->prepare(); }
  void start_from(double seconds) override { music_->start_from(seconds); }
  void stop() override { music_->stop(); }
  void set_volume(int32_t volume) override { music_->set_volume(volume); }
  void stop_and_free() override { music_->stop_and_free(); }
  MusicFailure failure() const { return failure_; }

 private:
  std::unique_ptr<Music> music_;
  MusicFailure failure_ = MusicFailure::none;
};

int32_t play_window(const Options& options) {
  WindowSettings settings;
  settings.fullscreen = !options.window;
  settings.scale = options.scale;
  settings.fps = options.fps;
  settings.format = options.format;
  switch (options.renderer) {
    case RendererChoice::automatic: settings.renderer = WindowSettings::Renderer::automatic; break;
    case RendererChoice::gpu: settings.renderer = WindowSettings::Renderer::gpu; break;
    case RendererChoice::surface: settings.renderer = WindowSettings::Renderer::surface; break;
  }
  settings.vsync = vsync_wanted(options);
  settings.scaling = options.smooth    ? Scaling::smooth
                     : options.integer ? Scaling::integer
                                       : Scaling::nearest;
  settings.show_fps = options.show_fps;
  settings.osd = options.osd;
  settings.stop_signal = &g_stop_signal;
  int32_t status = kExitSuccess;
  {
    SdlDisplay display(settings);
    SteadyClock clock;
    std::unique_ptr<Music> music;
    DeviceMusic* device = nullptr;
    if (options.silent) {
      music = std::make_unique<SilentMusic>();
    } else {
      auto device_music = std::make_unique<DeviceMusic>(find_resource(kMusicResource));
      device = device_music.get();
      // The saved states are filled first (a second or two), the tape only
      // a little ahead of the music meanwhile: the two fillings' engines and
      // shows are not held in memory at once.
      device->hold_tape(kTapeAheadWhileFilling);
      music = std::move(device_music);
    }
    WatchedMusic watched(std::move(music));
    // The user's volume over the show's own.
    UserVolume volume(watched);
    // A pause stops the show's clock and its music with the picture.
    display.player().set_pause_hook([&clock, device](bool paused) {
      if (paused) {
        clock.pause();
      } else {
        clock.resume();
      }
      if (device != nullptr) device->set_paused(paused);
    });
    // Before a start point, and through every seek, the show runs unseen on
    // the capture clock at --fps (60 when unpaced), as a capture would.
    StartPoint start(options.fps > 0 ? options.fps : 60, clock, display, volume);
    start.stop_when([] { return g_stop_signal.load(std::memory_order_relaxed) != 0; });
    SdlDialogs dialogs(&g_stop_signal);
    // The show and its scenes are some 14 MB of zeroed tables, made on a
    // thread of their own while SDL starts its video, the longest part of
    // opening the window.
    auto made = std::async(std::launch::async, [&] {
      return std::pair(
          std::make_unique<Show>(Platform{start.display(), start.clock(), start.music(), dialogs}),
          std::make_unique<Scenes>());
    });
    display.start_video();
    auto [show, scenes] = made.get();
    ShowEngine engine(*show, *scenes);
    // The player's actions; its saved states are filled from the end of the
    // show's start-up on, seen or unseen (before a start point).
    PlayerCore core(engine, *show, start, volume);
    if (device != nullptr) core.filling().when_done([device] { device->release_tape(); });
    core.when_started_up(release_resource_pages);
    // A signal does not wait for a seek to end.
    core.stop_when([&start] {
      start.unseen_pass();
      return false;
    });
    display.player().set_controls(&core);
    bool go_on = true;
    bool drawn = false;
    if (options.start) {
      const StartAt at = *options.start;
      drawn = at.scene >= 0 ? core.seek_to_scene(at.scene)
                            : core.seek_to(frame_at_seconds(at.seconds, start.skip_clock().fps()));
      go_on = !start.open_failed();
    }
    if (go_on || engine.ended()) {
      // The start point's own frame first; from then on the display paces
      // the passes: each present waits until the next is due.
      if (drawn) show->present();
      while (engine.step()) show->present();
      status = engine.status();
    } else {
      // A window that cannot open at the start point ends the show as one
      // that cannot open at all.
      shut_down(*show);
      status = kExitFailure;
    }
    if (status != kExitSuccess && !display.failure().empty()) {
      say("cannot open the display (" + display.failure() + ")");
    }
    if (watched.failure() == MusicFailure::device) {
      say("no sound device could be opened; --silent plays the show without sound");
    }
    display.close();
  }
  quit_sdl();
  if (const int signal = g_stop_signal.load(); signal != 0 && status == kExitSuccess) {
    return signal_status(signal);
  }
  return status;
}

}  // namespace

int32_t play(const Options& options) {
  return options.capture ? play_capture(options) : play_window(options);
}

int32_t run_program(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  const CommandLine command = parse_command_line(arguments);
  switch (command.action) {
    case CommandLine::Action::help:
      std::fputs(help_text(), stdout);
      return 0;
    case CommandLine::Action::version:
      std::printf("vesk %s\n", VESK_VERSION);
      return 0;
    case CommandLine::Action::error:
      say(command.error + " (try 'vesk --help')");
      return 2;
    case CommandLine::Action::play:
      break;
  }
  catch_stop_signals();
  return play(command.options);
}

}  // namespace vesk
