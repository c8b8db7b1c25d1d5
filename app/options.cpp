#include "app/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <filesystem>

#include "base/paths.h"
#include "capture/capture_display.h"
#include "timeline/timeline.h"
#include "window/pixel_format.h"

namespace vesk {

namespace {

struct Failure {
  std::string message;
};

std::string escaped(const std::string& text, size_t longest) {
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::string piece;
    switch (c) {
      case '\n': piece = "\\n"; break;
      case '\t': piece = "\\t"; break;
      case '\r': piece = "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          piece = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
        } else {
          piece = static_cast<char>(c);
        }
    }
    if (out.size() + piece.size() > longest) {
      // Never cut inside a UTF-8 character.
      while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
      if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
      return out + "...";
    }
    out += piece;
  }
  return out;
}

bool parse_integer(const std::string& text, int64_t low, int64_t high, int64_t& value) {
  if (text.empty() || text.size() > 18) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  value = std::strtoll(text.c_str(), nullptr, 10);
  return value >= low && value <= high;
}

int64_t integer_option(const std::string& option, const std::string& text, int64_t low,
                       int64_t high) {
  int64_t value = 0;
  if (!parse_integer(text, low, high, value)) {
    throw Failure{option + " needs a whole number from " + std::to_string(low) + " to " +
                  std::to_string(high) + ", not " + quoted_value(text)};
  }
  return value;
}

// A plain decimal number of seconds, from 0 to `most`: digits with at most
// one point (no sign, exponent or hexadecimal).
bool parse_seconds(const std::string& text, double most, double& value) {
  size_t digits = 0, points = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      return false;
    }
  }
  if (digits == 0 || points > 1 || text.size() > 40) return false;
  errno = 0;
  value = std::strtod(text.c_str(), nullptr);
  return errno == 0 && std::isfinite(value) && value <= most;
}

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", seconds);
  return text;
}

double seconds_option(const std::string& text) {
  double value = 0.0;
  if (!parse_seconds(text, kLongestCapture, value) || value <= 0) {
    throw Failure{"--seconds needs a number of seconds above 0 and up to " +
                  seconds_text(kLongestCapture) + ", not " + quoted_value(text)};
  }
  return value;
}

// The scene names --start accepts: the timeline's loops after the loading
// screen, which is the show's own beginning.
std::string start_scene_names() {
  std::string names;
  for (size_t i = 1; i < kSceneNames.size(); ++i) {
    names += (i > 1 ? ", " : "") + std::string(kSceneNames[i]);
  }
  return names;
}

StartAt start_option(const std::string& text) {
  StartAt start;
  const int32_t scene = scene_number_named(text);
  if (scene >= 1) {
    start.scene = scene;
    return start;
  }
  if (!parse_seconds(text, kLatestStart, start.seconds)) {
    throw Failure{"--start needs a scene (" + start_scene_names() +
                  ") or a show time in seconds up to " + seconds_text(kLatestStart) + ", not " +
                  quoted_value(text)};
  }
  return start;
}

void frames_option(const std::string& text, Options& options) {
  const size_t dash = text.find('-');
  int64_t first = 0, last = 0;
  const int64_t most = 999999999;
  if (dash == std::string::npos || !parse_integer(text.substr(0, dash), 0, most, first) ||
      !parse_integer(text.substr(dash + 1), 0, most, last)) {
    throw Failure{"--frames needs two frame numbers A-B, not " + quoted_value(text)};
  }
  if (last < first) {
    throw Failure{"--frames " + quoted_value(text) + " ends before it starts"};
  }
  options.first_frame = first;
  options.last_frame = last;
}

void press_option(const std::string& text, Options& options) {
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? comma : comma - start);
    const size_t colon = item.find(':');
    int64_t frame = 0;
    if (colon == std::string::npos || !parse_integer(item.substr(0, colon), 0, 999999999, frame)) {
      throw Failure{"--press needs FRAME:KEY items separated by commas, not " + quoted_value(item)};
    }
    const std::string name = item.substr(colon + 1);
    const KeyCode code = key_code_named(name);
    if (code == 0) throw Failure{"--press: no key is called " + quoted_value(name)};
    options.presses.push_back({frame, code});
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

}  // namespace

std::string quoted_value(const std::string& value, size_t longest) {
  return "'" + escaped(value, longest) + "'";
}

std::string one_line(const std::string& text, size_t longest) {
  const std::string whole = escaped(text, std::string::npos);
  if (whole.size() <= longest) return whole;
  // The reason is usually at the end: a long value in the middle gives way.
  size_t head = longest / 2 - 2;
  size_t tail = whole.size() - (longest - head - 3);
  auto inside_character = [&](size_t at) {
    return at < whole.size() && (static_cast<unsigned char>(whole[at]) & 0xC0) == 0x80;
  };
  while (head > 0 && inside_character(head)) --head;
  while (inside_character(tail)) ++tail;
  return whole.substr(0, head) + "..." + whole.substr(tail);
}

KeyCode key_code_named(const std::string& name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name.size() == 1) {
    const char c = name[0];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      return static_cast<KeyCode>(c);
    }
    return 0;
  }
  if (lower == "esc" || lower == "escape") return kKeyEscape;
  if (lower == "tab") return kKeyTab;
  if (lower == "space") return kKeySpace;
  if (lower == "enter") return kKeyEnter;
  if (lower == "up") return kKeyUp;
  if (lower == "down") return kKeyDown;
  if (lower == "left") return kKeyLeft;
  if (lower == "right") return kKeyRight;
  if (lower.size() >= 2 && lower[0] == 'f') {
    int64_t n = 0;
    if (parse_integer(lower.substr(1), 1, 10, n)) return static_cast<KeyCode>(kKeyF1 + n - 1);
  }
  return 0;
}

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
  CommandLine result;
  Options& options = result.options;
  bool scale_given = false, fps_given = false, window_given = false, renderer_given = false;
  try {
    for (size_t i = 0; i < arguments.size(); ++i) {
      std::string option = arguments[i];
      std::optional<std::string> attached;
      if (const size_t equals = option.find('='); option.rfind("--", 0) == 0 &&
                                                  equals != std::string::npos) {
        attached = option.substr(equals + 1);
        option = option.substr(0, equals);
      }
      auto value = [&]() -> std::string {
        if (attached) return *attached;
        if (i + 1 >= arguments.size()) throw Failure{option + " needs a value"};
        return arguments[++i];
      };
      auto no_value = [&] {
        if (attached) throw Failure{option + " takes no value"};
      };
      if (option == "--help" || option == "-h") {
        no_value();
        result.action = CommandLine::Action::help;
      } else if (option == "--version" || option == "-V") {
        no_value();
        if (result.action != CommandLine::Action::help) result.action = CommandLine::Action::version;
      } else if (option == "--window") {
        no_value();
        options.window = true;
        window_given = true;
      } else if (option == "--fullscreen") {
        no_value();
        options.window = false;
        window_given = true;
      } else if (option == "--vsync" || option == "--no-vsync") {
        no_value();
        options.vsync = option == "--vsync";
      } else if (option == "--smooth") {
        no_value();
        options.smooth = true;
      } else if (option == "--integer") {
        no_value();
        options.integer = true;
      } else if (option == "--show-fps") {
        no_value();
        options.show_fps = true;
      } else if (option == "--start") {
        options.start = start_option(value());
      } else if (option == "--silent") {
        no_value();
        options.silent = true;
      } else if (option == "--scale") {
        options.scale = static_cast<int32_t>(integer_option(option, value(), 1, 8));
        scale_given = true;
      } else if (option == "--fps") {
        options.fps = static_cast<int32_t>(integer_option(option, value(), 0, 1000));
        fps_given = true;
      } else if (option == "--format") {
        const std::string name = value();
        options.format = pixel_format_named(name);
        if (options.format < 0) {
          std::string names;
          for (const PixelFormat& f : kPixelFormats) names += std::string(" ") + f.name;
          throw Failure{"--format needs one of" + names + ", not " + quoted_value(name)};
        }
      } else if (option == "--renderer") {
        const std::string name = value();
        if (name == "auto") {
          options.renderer = RendererChoice::automatic;
        } else if (name == "gpu") {
          options.renderer = RendererChoice::gpu;
        } else if (name == "surface") {
          options.renderer = RendererChoice::surface;
        } else {
          throw Failure{"--renderer needs auto, gpu or surface, not '" + name + "'"};
        }
        renderer_given = true;
      } else if (option == "--capture") {
        options.capture = value();
        if (options.capture->empty()) throw Failure{"--capture needs a path"};
      } else if (option == "--frames") {
        frames_option(value(), options);
      } else if (option == "--seconds") {
        options.seconds = seconds_option(value());
      } else if (option == "--press") {
        press_option(value(), options);
      } else if (option == "--overwrite") {
        no_value();
        options.overwrite = true;
      } else {
        throw Failure{"unknown option " + quoted_value(arguments[i])};
      }
    }
    if (!options.capture) {
      if (options.first_frame) throw Failure{"--frames needs --capture"};
      if (options.seconds) throw Failure{"--seconds needs --capture"};
      if (!options.presses.empty()) throw Failure{"--press needs --capture"};
      if (options.overwrite) throw Failure{"--overwrite needs --capture"};
    } else {
      // A name with an extension is taken for a file: one that is no video
      // is most likely a mistake, unless it names a folder that exists.
      const std::filesystem::path path = path_from_utf8(*options.capture);
      std::error_code error;
      if (!path.extension().empty() && !is_video_path(path) &&
          !std::filesystem::is_directory(path, error)) {
        throw Failure{"--capture " + quoted_value(*options.capture) +
                      " is no video type (.mp4, .mkv, .webm, .mov) and no existing folder;"
                      " a new folder's name needs no extension (or ends in /)"};
      }
      if (window_given) {
        throw Failure{std::string(options.window ? "--window" : "--fullscreen") +
                      " and --capture do not go together"};
      }
      if (options.vsync) {
        throw Failure{std::string(*options.vsync ? "--vsync" : "--no-vsync") +
                      " and --capture do not go together"};
      }
      if (options.smooth) throw Failure{"--smooth and --capture do not go together"};
      if (options.integer) throw Failure{"--integer and --capture do not go together"};
      if (options.show_fps) throw Failure{"--show-fps and --capture do not go together"};
      if (options.format >= 0) throw Failure{"--format and --capture do not go together"};
      if (renderer_given) throw Failure{"--renderer and --capture do not go together"};
      if (fps_given && options.fps == 0) throw Failure{"--capture needs --fps of 1 or more"};
      // A path that is there already must be a folder or a video's file.
      if (std::filesystem::exists(path, error) && !std::filesystem::is_directory(path, error) &&
          !is_video_path(path)) {
        throw Failure{"--capture " + quoted_value(*options.capture) +
                      " is a file, not a folder; a folder capture needs a new name or a folder"};
      }
      const int64_t latest = static_cast<int64_t>(kLongestCapture) * options.fps - 1;
      if (options.last_frame && *options.last_frame > latest) {
        throw Failure{"--frames reaches past frame " + std::to_string(latest) + ", " +
                      seconds_text(kLongestCapture) + " s of show at " +
                      std::to_string(options.fps) + " frames a second"};
      }
    }
    if (scale_given && !options.window && !options.capture) {
      throw Failure{"--scale needs --window or --capture"};
    }
    if (options.smooth && options.integer) {
      throw Failure{"--smooth and --integer do not go together"};
    }
  } catch (const Failure& failure) {
    if (result.action == CommandLine::Action::help) return result;
    result.action = CommandLine::Action::error;
    result.error = failure.message;
  }
  return result;
}

int64_t capture_end_frame(const Options& options) {
  int64_t end = -1;
  if (options.last_frame) end = *options.last_frame;
  if (options.seconds) {
    // The frames whose show time n / fps lies before the limit.
    const int64_t count = static_cast<int64_t>(std::ceil(*options.seconds * options.fps));
    const int64_t last = std::max<int64_t>(count - 1, 0);
    end = end < 0 ? last : std::min(end, last);
  }
  return end;
}

bool vsync_wanted(const Options& options) { return options.vsync.value_or(options.fps > 0); }

const char* help_text() {
  return R"(Usage: vesk [OPTION]...
Plays the show full screen with sound; Escape ends it.

  --fullscreen         full screen on the desktop's own mode (the default)
  --window             a window instead of full screen
  --scale N            window or capture size N x (640 x 480), N = 1..8
  --fps N              passes per second, default 60; 0 = as fast as possible
  --vsync, --no-vsync  whether presents wait for the screen's vertical blank
                       (default: --vsync, or --no-vsync with --fps 0); the
                       window's surface has none, the pace alone keeps time
  --smooth             linear filtering when the picture is scaled by a
                       fraction (default: nearest, every pixel a block); SDL's
                       renderer draws it, whatever --renderer says
  --integer            whole-number scales only, with a larger border
  --show-fps           in the window's title: frames per second, the processor
                       time each takes, and whether a graphics processor draws
  --start WHERE        play from a scene (title, bump, rings, ball, waves,
                       tunnel, rotozoom, finale) or a show time in seconds
                       (up to 3600);
                       the show before it is computed unseen and unheard.
                       With --capture: write only the frames from there on
                       (numbered as in the whole show)
  --format F           the screen's pixel format: rgb32 bgr32 rgb24 bgr24
                       rgb565 bgr565 rgb555 bgr555 (default: the renderer's,
                       or the window's own on the surface path)
  --renderer R         how the picture reaches the screen: gpu (SDL's renderer
                       and a streaming texture), surface (straight into the
                       window, scaled by the show itself), or auto (default:
                       gpu where a graphics processor draws, else surface)
  --silent             no sound device and no music: the show runs muted
  --capture PATH       render the show offline, with no window and no sound
                       device: PATH ending in .mp4, .mkv, .webm or .mov is one
                       video with the music (made by ffmpeg); a PATH without
                       an extension, or an existing folder, is a folder that
                       gets frame-00000.png, frame-00001.png, ... and the
                       music as music.wav. Without --seconds or --frames the
                       capture ends after the credits' first round
  --frames A-B         with --capture: write only frames A..B, then end
  --seconds S          with --capture: end after S seconds of show time
  --press F:KEY[,...]  with --capture: KEY arrives during frame F; KEY is esc,
                       tab, space, enter, a letter or digit, up, down, left,
                       right, f1..f10
  --overwrite          with --capture: replace an earlier capture at PATH (its
                       frame-*.png and music.wav, or the video file) once
                       the new one has a whole file to put in its place
  -h, --help           this text
  -V, --version        the version

Keys: Escape ends the show (in the finale it fades out first, but not in its
first three seconds); Tab changes the finale floor's direction; Q ends the
show as Escape does; Space or P pauses and resumes; F11 or Alt+Enter switches
between full screen and a window. Closing the window, SIGINT and SIGTERM ask
the show to end (in the finale after its first 3 s, with its fade); SIGINT
and SIGTERM end a capture at the frame being made, with complete files; a
second one ends the program at once.
Exit status: 0 after the show, 1 when a capture cannot write its output or
its encoder fails, or no frame to write ever comes, 2 for a bad command line
or an earlier capture without --overwrite, 130 or 143 after SIGINT or
SIGTERM, 255 when the display cannot be opened or the music cannot be
prepared (try --silent on a machine without sound).
)";
}

}  // namespace vesk
