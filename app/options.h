#pragma once
// The command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/offline_display.h"

namespace vesk {

// --renderer: how the window's picture reaches the screen.
enum class RendererChoice {
  automatic,  // a streaming texture where a graphics processor draws, else the surface
  gpu,        // always SDL's renderer with a streaming texture
  surface,    // always the window's own surface (a texture where it cannot be had)
};

struct Options {
  bool window = false;
  bool silent = false;  // no sound device and no music
  int32_t scale = 0;  // 0: the largest that fits (window), 1 (capture)
  int32_t fps = 60;   // 0: unpaced
  int32_t format = -1;  // --format: an index in kPixelFormats; -1: the renderer's choice
  RendererChoice renderer = RendererChoice::automatic;
  std::optional<std::string> capture;
  std::optional<int64_t> first_frame;  // --frames A-B
  std::optional<int64_t> last_frame;
  std::optional<double> seconds;
  std::vector<ScheduledKey> presses;
};

struct CommandLine {
  enum class Action { play, help, version, error };
  Action action = Action::play;
  Options options;
  std::string error;  // one line naming the problem, for Action::error
};

CommandLine parse_command_line(const std::vector<std::string>& arguments);

// The key code for a --press key name, or 0 when there is no such key.
KeyCode key_code_named(const std::string& name);

// The frame after which a capture ends, or -1 when the show ends it.
int64_t capture_end_frame(const Options& options);

const char* help_text();

}  // namespace vesk
