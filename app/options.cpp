#include "app/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "window/pixel_format.h"

namespace vesk {

namespace {

struct Failure {
  std::string message;
};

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
                  std::to_string(high) + ", not '" + text + "'"};
  }
  return value;
}

double seconds_option(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(begin, &end);
  const bool plain = !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) ||
                                       text[0] == '.');
  if (!plain || end != begin + text.size() || errno != 0 || !std::isfinite(value) ||
      value <= 0 || value > 1e7) {
    throw Failure{"--seconds needs a number of seconds above 0, not '" + text + "'"};
  }
  return value;
}

void frames_option(const std::string& text, Options& options) {
  const size_t dash = text.find('-');
  int64_t first = 0, last = 0;
  const int64_t most = 999999999;
  if (dash == std::string::npos || !parse_integer(text.substr(0, dash), 0, most, first) ||
      !parse_integer(text.substr(dash + 1), 0, most, last)) {
    throw Failure{"--frames needs two frame numbers A-B, not '" + text + "'"};
  }
  if (last < first) {
    throw Failure{"--frames " + text + " ends before it starts"};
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
      throw Failure{"--press needs FRAME:KEY items separated by commas, not '" + item + "'"};
    }
    const std::string name = item.substr(colon + 1);
    const KeyCode code = key_code_named(name);
    if (code == 0) throw Failure{"--press: no key is called '" + name + "'"};
    options.presses.push_back({frame, code});
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

}  // namespace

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
  bool scale_given = false, fps_given = false, renderer_given = false;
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
      } else if (option == "--version") {
        no_value();
        if (result.action != CommandLine::Action::help) result.action = CommandLine::Action::version;
      } else if (option == "--window") {
        no_value();
        options.window = true;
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
          throw Failure{"--format needs one of" + names + ", not '" + name + "'"};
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
      } else {
        throw Failure{"unknown option '" + arguments[i] + "'"};
      }
    }
    if (!options.capture) {
      if (options.first_frame) throw Failure{"--frames needs --capture"};
      if (options.seconds) throw Failure{"--seconds needs --capture"};
      if (!options.presses.empty()) throw Failure{"--press needs --capture"};
    } else {
      if (options.window) throw Failure{"--window and --capture do not go together"};
      if (options.format >= 0) throw Failure{"--format and --capture do not go together"};
      if (renderer_given) throw Failure{"--renderer and --capture do not go together"};
      if (fps_given && options.fps == 0) throw Failure{"--capture needs --fps of 1 or more"};
    }
    if (scale_given && !options.window && !options.capture) {
      throw Failure{"--scale needs --window or --capture"};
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

const char* help_text() {
  return R"(Usage: vesk [OPTION]...
Plays the show full screen with sound; Escape ends it.

  --window             a window instead of full screen
  --scale N            window or capture size N x (640 x 480), N = 1..8
  --fps N              passes per second, default 60; 0 = as fast as possible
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
                       video with the music (made by ffmpeg); any other PATH
                       is a folder that gets frame-00000.png, frame-00001.png,
                       ... and the music as music.wav
  --frames A-B         with --capture: write only frames A..B, then end
  --seconds S          with --capture: end after S seconds of show time
  --press F:KEY[,...]  with --capture: KEY arrives during frame F; KEY is esc,
                       tab, space, enter, a letter or digit, up, down, left,
                       right, f1..f10
  --help               this text
  --version            the version

Keys: Escape ends the show (in the finale it fades out first); Tab changes
the finale floor's direction.
Exit status: 0 after the show, 1 when a capture cannot write its output,
2 for a bad command line, 255 when the display cannot be opened or the music
cannot be prepared (try --silent on a machine without sound).
)";
}

}  // namespace vesk
