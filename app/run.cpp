#include "app/run.h"

#include <cstdio>
#include <memory>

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

#ifndef VESK_VERSION
#define VESK_VERSION "0"
#endif

namespace vesk {

namespace {

int32_t play_capture(const Options& options) {
  CaptureClock clock(options.fps);
  std::unique_ptr<Music> music;
  CaptureSettings settings;
  if (options.silent) {
    music = std::make_unique<SilentMusic>();
  } else {
    auto offline = std::make_unique<OfflineMusic>(clock, find_resource(kMusicResource));
    settings.sound = offline.get();
    music = std::move(offline);
  }
  settings.path = *options.capture;
  settings.scale = options.scale > 0 ? options.scale : 1;
  settings.first_frame = options.first_frame.value_or(0);
  settings.last_frame = options.last_frame.value_or(-1);
  settings.end_frame = capture_end_frame(options);
  settings.keys = options.presses;

  std::unique_ptr<CaptureDisplay> display;
  try {
    display = std::make_unique<CaptureDisplay>(clock, settings);
  } catch (const CaptureError& error) {
    std::fprintf(stderr, "vesk: %s\n", error.what());
    return 1;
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
  auto scenes = std::make_unique<Scenes>();
  try {
    int32_t status = kExitSuccess;
    try {
      status = run_show(*show, *scenes);
    } catch (const CaptureComplete&) {
      shut_down(*show);
    }
    if (status == kExitSuccess) display->finish();
    return status;
  } catch (const CaptureError& error) {
    std::fprintf(stderr, "vesk: %s\n", error.what());
    shut_down(*show);
    return 1;
  }
}

int32_t play_window(const Options& options) {
  WindowSettings settings;
  settings.fullscreen = !options.window;
  settings.scale = options.scale;
  settings.fps = options.fps;
  settings.format = options.format;
  settings.vsync = vsync_wanted(options);
  settings.scaling = options.smooth    ? Scaling::smooth
                     : options.integer ? Scaling::integer
                                       : Scaling::nearest;
  settings.show_fps = options.show_fps;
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
  StartPoint start(options.fps > 0 ? options.fps : 60, clock, display, *music);
  SdlDialogs dialogs;
  auto show = std::make_unique<Show>(
      Platform{start.display(), start.clock(), start.music(), dialogs});
  if (options.start && options.start->scene >= 0) {
    start.go_live_at_scene(*show, options.start->scene);
  } else if (options.start) {
    start.go_live_at_seconds(options.start->seconds);
  }
  auto scenes = std::make_unique<Scenes>();
  int32_t status = run_show(*show, *scenes);
  // A window that cannot open at the start point ends the show as one that
  // cannot open at all.
  if (start.open_failed()) status = kExitFailure;
  if (status != kExitSuccess && !display.failure().empty()) {
    std::fprintf(stderr, "vesk: cannot open the display (%s)\n", display.failure().c_str());
  }
  display.close();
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
      std::fprintf(stderr, "vesk: %s (try 'vesk --help')\n", command.error.c_str());
      return 2;
    case CommandLine::Action::play:
      break;
  }
  return play(command.options);
}

}  // namespace vesk
