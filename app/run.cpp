#include "app/run.h"

#include <cstdio>
#include <memory>

#include "base/music.h"
#include "base/resources.h"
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
  switch (options.renderer) {
    case RendererChoice::automatic: settings.renderer = WindowSettings::Renderer::automatic; break;
    case RendererChoice::gpu: settings.renderer = WindowSettings::Renderer::gpu; break;
    case RendererChoice::surface: settings.renderer = WindowSettings::Renderer::surface; break;
  }
  SdlDisplay display(settings);
  SteadyClock clock;
  std::unique_ptr<Music> music;
  if (options.silent) {
    music = std::make_unique<SilentMusic>();
  } else {
    music = std::make_unique<DeviceMusic>(find_resource(kMusicResource));
  }
  SdlDialogs dialogs;
  auto show = std::make_unique<Show>(Platform{display, clock, *music, dialogs});
  auto scenes = std::make_unique<Scenes>();
  const int32_t status = run_show(*show, *scenes);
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
