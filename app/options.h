#pragma once
// The command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/offline_display.h"
#include "capture/capture_display.h"

namespace vesk {

// --renderer: how the window's picture reaches the screen.
enum class RendererChoice {
  automatic,  // a streaming texture where a graphics processor draws, else the surface
  gpu,        // always SDL's renderer with a streaming texture
  surface,    // always the window's own surface (a texture where it cannot be had)
};

// Where --start asks the show to be seen from: the first pass of a scene, or
// the first pass whose show time is at or past some seconds.
struct StartAt {
  int32_t scene = -1;  // a scene number of the timeline, or -1 for seconds
  double seconds = 0.0;
};

// How far a command line may reach into the show: the latest start point,
// computed unseen before anything is shown (the credits go round from about
// six minutes on), and the longest capture, in seconds of show.
inline constexpr double kLatestStart = 3600.0;
inline constexpr double kLongestCapture = 86400.0;

struct Options {
  bool window = false;  // --window; --fullscreen clears it, the last one given counts
  bool silent = false;  // no sound device and no music
  int32_t scale = 0;  // 0: the largest that fits (window), 1 (capture)
  int32_t fps = 60;   // 0: unpaced
  int32_t format = -1;  // --format: an index in kPixelFormats; -1: the renderer's choice
  RendererChoice renderer = RendererChoice::automatic;
  std::optional<std::string> capture;
  std::optional<int64_t> first_frame;  // --frames: the first frame of the first range
  std::optional<int64_t> last_frame;   // and the last frame of the last
  std::vector<FrameRange> frame_ranges;  // --frames, in order, overlaps joined
  std::optional<double> seconds;
  std::vector<ScheduledKey> presses;
  bool overwrite = false;  // an earlier capture at the path may be replaced
  std::optional<bool> vsync;  // --vsync / --no-vsync; unset: see vsync_wanted
  bool smooth = false;        // linear filtering when scaled by a fraction
  bool integer = false;       // whole-number scales only
  bool show_fps = false;      // passes per second in the window's title
  std::optional<StartAt> start;
  VideoSize video_size = VideoSize::scaled;  // --video-size
  Quality quality = Quality::web;            // --quality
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

// The frame after which a capture ends, or -1 when the show or the start
// point's length (capture_length) ends it.
int64_t capture_end_frame(const Options& options);
// With --start and --seconds: how many frames are written from the start
// point on; else -1.
int64_t capture_length(const Options& options);
// The first frame whose show time n / fps is at or past `seconds`: where a
// start point in seconds puts the first frame.
int64_t first_frame_at(double seconds, int32_t fps);

// Whether the window's presents wait for the vertical blank: as asked, else
// whenever the show is paced (unpaced, it runs as fast as it can).
bool vsync_wanted(const Options& options);

const char* help_text();

}  // namespace vesk
