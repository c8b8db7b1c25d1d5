#include "app/run.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/paths.h"
#include "base/music.h"
#include "base/resources.h"
#include "base/start_point.h"
#include "base/steady_clock.h"
#include "capture/capture_display.h"
#include "capture/offline_music.h"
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

// The first frame a capture writes, as the message of a run that wrote none
// names it: --frames' first, or the start point's frame when that is later.
std::string first_frame_text(const Options& options) {
  const int64_t first = options.first_frame.value_or(0);
  if (!options.start) return "frame " + std::to_string(first);
  if (options.start->scene >= 0) {
    const std::string scene(kSceneNames[static_cast<size_t>(options.start->scene)]);
    if (first == 0) return "the first frame of " + scene;
    return "frame " + std::to_string(first) + " or the first of " + scene + ", if later";
  }
  // The first frame whose show time n / fps is at or past the seconds.
  const double seconds = options.start->seconds;
  const double fps = static_cast<double>(options.fps);
  int64_t n = static_cast<int64_t>(std::ceil(seconds * fps));
  while (n > 0 && static_cast<double>(n - 1) / fps >= seconds) --n;
  while (static_cast<double>(n) / fps < seconds) ++n;
  return "frame " + std::to_string(std::max(first, n));
}

void say(const std::string& message) {
  std::fprintf(stderr, "vesk: %s\n", one_line(message).c_str());
}

int32_t play_capture(const Options& options) {
  const std::filesystem::path path = path_from_utf8(*options.capture);
  // An earlier capture is replaced only when asked: a folder must never
  // mix the frames of two runs.
  const std::vector<std::filesystem::path> earlier = earlier_capture(path);
  if (!earlier.empty()) {
    if (!options.overwrite) {
      say(quoted_value(path.string()) + (is_video_path(path) ? " already exists" : " holds an earlier capture") +
          "; --overwrite replaces it (try 'vesk --help')");
      return 2;
    }
  }

  CaptureClock clock(options.fps);
  std::unique_ptr<Music> music;
  auto scenes = std::make_unique<Scenes>();
  ExpectedEnd expected_end(scenes->finale, options.fps);
  CaptureSettings settings;
  if (options.silent) {
    music = std::make_unique<SilentMusic>();
  } else {
    auto offline = std::make_unique<OfflineMusic>(clock, find_resource(kMusicResource));
    settings.sound = offline.get();
    music = std::move(offline);
  }
  settings.path = path;
  // Replaced only once the new capture has a whole file to put in its place
  // (a video replaces its file as it is renamed into place).
  if (!is_video_path(path)) settings.replace = earlier;
  settings.scale = options.scale > 0 ? options.scale : 1;
  settings.first_frame = options.first_frame.value_or(0);
  settings.last_frame = options.last_frame.value_or(-1);
  settings.end_frame = capture_end_frame(options);
  settings.keys = options.presses;
  settings.stop_signal = &g_stop_signal;
  if (settings.end_frame < 0) {
    // No end given: the show ends as a viewer would end it, with Escape once
    // the credits have gone round once.
    settings.expected_end = [&expected_end](int64_t frame) { return expected_end(frame); };
  }
  if (const char* timeout = std::getenv("VESK_ENCODER_TIMEOUT")) {
    if (const double seconds = std::atof(timeout); seconds > 0) settings.encoder_timeout = seconds;
  }

  std::unique_ptr<CaptureDisplay> display;
  try {
    display = std::make_unique<CaptureDisplay>(clock, settings);
  } catch (const CaptureError& error) {
    say(error.what());
    return 1;
  }
  if (settings.end_frame < 0) {
    const Finale& finale = scenes->finale;
    display->press_escape_once([&finale] { return finale.rounds() > 0; });
  }
  StderrDialogs dialogs;
  auto show = std::make_unique<Show>(Platform{*display, clock, *music, dialogs});
  if (options.start) {
    // The same point a window would start at: the first frame whose pass
    // belongs to the scene, or whose show time has reached the seconds.
    const StartAt at = *options.start;
    const Show& shown = *show;
    if (at.scene >= 0) {
      display->write_from_when([&shown, at] { return shown.scene_number >= at.scene; });
    } else {
      display->write_from_when([&clock, at] { return clock.seconds() >= at.seconds; });
    }
  }
  const std::string where = quoted_value(path.string());
  try {
    int32_t status = kExitSuccess;
    int interrupted = 0;
    int64_t last = -1;  // the last frame made
    try {
      status = run_show(*show, *scenes);
      last = display->frames() - 1;
    } catch (const CaptureComplete&) {
      shut_down(*show);
      last = display->frames() - 1;
    } catch (const CaptureInterrupted& stop) {
      shut_down(*show);
      interrupted = stop.signal;
      last = stop.frame;
    }
    if (status != kExitSuccess) {
      display->end_progress_line();
      display->discard();
      return status;
    }
    if (display->frames_written() == 0) {
      display->discard();
      display->end_progress_line();
      if (interrupted != 0) {
        say("stopped by " + std::string(signal_name(interrupted)) + " at frame " +
            std::to_string(last) + ", before " + first_frame_text(options) + ": nothing written");
        return signal_status(interrupted);
      }
      say("the show ended at frame " + std::to_string(last) + ", before " +
          first_frame_text(options) + ": nothing written");
      return 1;
    }
    display->finish();
    const std::string frames = "frames " + std::to_string(display->first_written()) + "-" +
                               std::to_string(display->last_written());
    if (interrupted != 0) {
      display->print_summary("stopped by " + std::string(signal_name(interrupted)) + " at frame " +
                             std::to_string(display->last_written()) + "; " + where + " holds " +
                             frames + ", complete");
      return signal_status(interrupted);
    }
    display->print_summary("captured " + frames + " to " + where);
    return kExitSuccess;
  } catch (const CaptureError& error) {
    display->end_progress_line();
    say(error.what() + display->abandon());
    shut_down(*show);
    return 1;
  }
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
      music = std::move(device_music);
    }
    WatchedMusic watched(std::move(music));
    // A pause stops the show's clock and its music with the picture.
    display.player().set_pause_hook([&clock, device](bool paused) {
      if (paused) {
        clock.pause();
      } else {
        clock.resume();
      }
      if (device != nullptr) device->set_paused(paused);
    });
    // Before a start point the show runs unseen at the pace of --fps (of 60
    // when unpaced), as a capture would.
    StartPoint start(options.fps > 0 ? options.fps : 60, clock, display, watched);
    start.stop_when([] { return g_stop_signal.load(std::memory_order_relaxed) != 0; });
    SdlDialogs dialogs(&g_stop_signal);
    auto show = std::make_unique<Show>(
        Platform{start.display(), start.clock(), start.music(), dialogs});
    if (options.start && options.start->scene >= 0) {
      start.go_live_at_scene(*show, options.start->scene);
    } else if (options.start) {
      start.go_live_at_seconds(options.start->seconds);
    }
    auto scenes = std::make_unique<Scenes>();
    status = run_show(*show, *scenes);
    // A window that cannot open at the start point ends the show as one that
    // cannot open at all.
    if (start.open_failed()) status = kExitFailure;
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
