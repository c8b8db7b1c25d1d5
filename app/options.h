#pragma once
// The command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/offline_display.h"

namespace vesk {

struct Options {
  bool window = false;
  bool silent = false;  // no sound device and no music
  int32_t scale = 0;  // 0: the largest that fits (window), 1 (capture)
  int32_t fps = 60;   // 0: unpaced
  int32_t format = -1;  // --format: an index in kPixelFormats; -1: the renderer's choice
  std::optional<std::string> capture;
  std::optional<int64_t> first_frame;  // --frames A-B
  std::optional<int64_t> last_frame;
  std::optional<double> seconds;
  std::vector<ScheduledKey> presses;
  bool overwrite = false;  // an earlier capture at the path may be replaced
};

struct CommandLine {
  enum class Action { play, help, version, error };
  Action action = Action::play;
  Options options;
  std::string error;  // one line naming the problem, for Action::error
};

CommandLine parse_command_line(const std::vector<std::string>& arguments);

// A value from outside, fit for a one-line message: in single quotes, control
// characters escaped (\n, \t, \x1b, ...), cut with "..." past `longest`
// characters.
std::string quoted_value(const std::string& value, size_t longest = 60);
// A whole message on one line: control characters escaped, cut past `longest`.
std::string one_line(const std::string& text, size_t longest = 500);

// The key code for a --press key name, or 0 when there is no such key.
KeyCode key_code_named(const std::string& name);

// The frame after which a capture ends, or -1 when the show ends it.
int64_t capture_end_frame(const Options& options);

const char* help_text();

}  // namespace vesk
