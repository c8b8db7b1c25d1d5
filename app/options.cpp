/*
 * Turns the argument list into a CommandLine: the action to take, the option values, and one line
 * of text when something is wrong. parse_command_line looks options up in the kOptionRules table
 * and calls the rule's setter, which parses the value into Options. Setters and checks report
 * trouble by throwing Failure, which stops the parse and becomes the error text. Checks that
 * involve several options run after the loop, so they see the final values. The functions after
 * the parser derive frame numbers and the vsync choice from finished Options.
 */
#include "app/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

#include "base/paths.h"
#include "capture/capture_display.h"
#include "timeline/timeline.h"
#include "window/pixel_format.h"

namespace vesk {

namespace {

// Thrown by the option helpers and caught in parse_command_line. It does not derive from
// std::exception, so a handler for that type would not see it.
struct Failure {
  std::string message;
};

// Builds the result from pieces, each a single byte or a whole escape, so a cut cannot leave half
// an escape behind. `longest` counts bytes of the escaped text, and the "..." comes on top of it.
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
          // The two hexadecimal digits are the byte's high and low half: 0x1b gives 1 and b, so
          // \x1b. Bytes from 0x80 up are not escaped, which leaves UTF-8 text as it is.
          piece = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
        } else {
          piece = static_cast<char>(c);
        }
    }
    // Tested before the piece is added, so `out` stays within `longest`. With std::string::npos as
    // the limit the text is not cut, which one_line relies on.
    if (out.size() + piece.size() > longest) {
      // Never cut inside a UTF-8 character.
      while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
      // With the continuation bytes gone, the last byte may be the lead byte they belonged to. It
      // goes too, since alone it would be invalid UTF-8.
      if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
      return out + "...";
    }
    out += piece;
  }
  return out;
}

// Takes digits alone: no sign, space or empty text, though leading zeros pass. `value` may already
// be overwritten when the range test fails, so callers use it only after true.
bool parse_integer(const std::string& text, int64_t low, int64_t high, int64_t& value) {
  // Eighteen digits stay below the int64_t maximum of about 9.2e18, so strtoll cannot overflow and
  // needs no errno check.
  if (text.empty() || text.size() > 18) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  value = std::strtoll(text.c_str(), nullptr, 10);
  return value >= low && value <= high;
}

// Wraps parse_integer for options that take one number. `option` is the spelling the user typed,
// so the message names it the same way.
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
  // At least one digit is required, which refuses "" and "." but lets ".5" and "5." through.
  if (digits == 0 || points > 1 || text.size() > 40) return false;
  // strtod reports a range error through errno and does not clear it on success, so an old value
  // has to be reset first.
  errno = 0;
  value = std::strtod(text.c_str(), nullptr);
  // There is no test for the lower bound because a minus sign was already refused above.
  return errno == 0 && std::isfinite(value) && value <= most;
}

// Prints a limit without decimals, "86400" for kLongestCapture, where std::to_string would add six
// zeros after the point.
std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", seconds);
  return text;
}

// parse_seconds accepts 0, which --start needs, so the refusal of an empty length has to be made
// here.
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
  // Starts at 1 to leave out scene 0, the same bound that start_option applies to the scene it
  // looks up.
  std::string names;
  for (int32_t i = 1; i < kSceneCount; ++i) {
    names += (i > 1 ? ", " : "") + std::string(scene_name(i));
  }
  return names;
}

// Tries the text as a scene name first and as seconds second. A scene number below 1 falls through
// to the number parse, so a name that cannot be started from ends in the message below.
StartAt start_option(const std::string& text) {
  StartAt start;
  const int32_t scene = scene_number_named(text);
  if (scene >= 1) {
    start.scene = scene;
    return start;
  }
  // start.scene keeps its default of -1 on this path, which is how later code tells a time from a
  // scene.
  if (!parse_seconds(text, kLatestStart, start.seconds)) {
    throw Failure{"--start needs a scene (" + start_scene_names() +
                  ") or a show time in seconds up to " + seconds_text(kLatestStart) + ", not " +
                  quoted_value(text)};
  }
  return start;
}

// "850,3300,5700-5710": single frames and ranges A-B, separated by commas;
// kept in order with overlapping or touching ranges joined.
void frames_option(const std::string& text, Options& options) {
  // The bound is far below the int64_t maximum, so the `last + 1` in the joining loop cannot
  // overflow.
  const int64_t most = 999999999;
  std::vector<FrameRange> ranges;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    // The last item has no comma after it; npos as the length then takes the rest of the text.
    const std::string item = text.substr(start, comma == std::string::npos ? comma : comma - start);
    const size_t dash = item.find('-');
    FrameRange range;
    // Missing parts fail by themselves: "5-" and "-5" hand an empty string to parse_integer, and
    // "1-2-3" hands it "2-3", whose dash is no digit. An empty item, as in "1,,2", is refused the
    // same way.
    const bool plain = dash == std::string::npos
                           ? parse_integer(item, 0, most, range.first)
                           : parse_integer(item.substr(0, dash), 0, most, range.first) &&
                                 parse_integer(item.substr(dash + 1), 0, most, range.last);
    if (!plain) {
      throw Failure{"--frames needs frame numbers or ranges A-B separated by commas, not " +
                    quoted_value(text)};
    }
    if (dash == std::string::npos) range.last = range.first;
    if (range.last < range.first) {
      throw Failure{"--frames " + quoted_value(item) + " ends before it starts"};
    }
    // At least one range gets here before the loop ends, so front() and back() further down have
    // something to return.
    ranges.push_back(range);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Joining compares a range with the last one kept only, which works because the starts are in
  // ascending order. Ranges with equal starts may come in either order, as the larger end is
  // taken.
  std::sort(ranges.begin(), ranges.end(),
            [](const FrameRange& a, const FrameRange& b) { return a.first < b.first; });
  // A second --frames replaces the list of the first instead of adding to it.
  options.frame_ranges.clear();
  for (const FrameRange& range : ranges) {
    // The + 1 joins neighbours as well as overlaps. For "10-20,15-17,21", 15 is within 21 and the
    // end stays max(20, 17) = 20; then 21 <= 20 + 1 extends it to 10-21.
    if (!options.frame_ranges.empty() && range.first <= options.frame_ranges.back().last + 1) {
      options.frame_ranges.back().last = std::max(options.frame_ranges.back().last, range.last);
    } else {
      options.frame_ranges.push_back(range);
    }
  }
  // After joining, the ranges are sorted and apart, so the first start and the last end span the
  // whole list.
  options.first_frame = options.frame_ranges.front().first;
  options.last_frame = options.frame_ranges.back().last;
}

// Splits at commas as frames_option does, but appends: a second --press adds its keys to the
// earlier ones, and they keep the order given. "850:space,900:q" gives two entries.
void press_option(const std::string& text, Options& options) {
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? comma : comma - start);
    const size_t colon = item.find(':');
    int64_t frame = 0;
    // The test for a colon comes first, since without one substr would pass the whole item on as
    // the frame number.
    if (colon == std::string::npos || !parse_integer(item.substr(0, colon), 0, 999999999, frame)) {
      throw Failure{"--press needs FRAME:KEY items separated by commas, not " + quoted_value(item)};
    }
    const std::string name = item.substr(colon + 1);
    const KeyCode code = key_code_named(name);
    // An empty name, as in "850:", also ends here, because key_code_named returns 0 for it.
    if (code == 0) throw Failure{"--press: no key is called " + quoted_value(name)};
    options.presses.push_back({frame, code});
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

}  // namespace

// The limit applies to the escaped text between the quotes. With the default of 60 the result is
// at most 60 + 3 for the dots + 2 for the quotes, 65 bytes.
std::string quoted_value(const std::string& value, size_t longest) {
  return "'" + escaped(value, longest) + "'";
}

// Escapes the whole text first and shortens afterwards, so the length compared is the one that is
// printed. `longest` has to be at least 4, or the unsigned arithmetic for the head wraps around.
std::string one_line(const std::string& text, size_t longest) {
  const std::string whole = escaped(text, std::string::npos);
  if (whole.size() <= longest) return whole;
  // The reason is usually at the end: a long value in the middle gives way.
  size_t head = longest / 2 - 2;
  // With 500 allowed, the head is 248 bytes and the tail the last 500 - 248 - 3 = 249, so both and
  // the dots make 500. A text of 700 bytes keeps 0 to 247 and 451 to 699.
  size_t tail = whole.size() - (longest - head - 3);
  // True when a cut at `at` would split a UTF-8 character. The head then moves back and the tail
  // forward, so the result can only get shorter. The size test stops the tail at the end of the
  // text.
  auto inside_character = [&](size_t at) {
    return at < whole.size() && (static_cast<unsigned char>(whole[at]) & 0xC0) == 0x80;
  };
  while (head > 0 && inside_character(head)) --head;
  while (inside_character(tail)) ++tail;
  return whole.substr(0, head) + "..." + whole.substr(tail);
}

// Names of several letters match in either case, while a single letter keeps its case in the code
// returned: "a" and "A" give different codes.
KeyCode key_code_named(const std::string& name) {
  std::string lower;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char above 0x7f may have.
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Single characters are settled here, so "f" is the letter and does not reach the function key
  // test below.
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
    // Counts on the codes of F1 to F10 following one another: "f10" gives kKeyF1 + 9. "f11" is out
    // of range and falls through to 0.
    if (parse_integer(lower.substr(1), 1, 10, n)) return static_cast<KeyCode>(kKeyF1 + n - 1);
  }
  return 0;
}

namespace {

// Where an option may be given.
enum class Allowed {
  // Not checked against the other options.
  anywhere,
  window_only,        // not with --capture
  capture_only,       // only with --capture
  window_or_capture,  // with --window or --capture, not full screen
};

// What the parse has seen so far, beyond the options themselves.
struct Parse {
  // Both references point into parse_command_line's result, with `options` being the options
  // inside `line`, so a Parse must not outlive that call.
  CommandLine& line;
  Options& options;
  bool fps_given = false;
};

// One row of the table. A row's position is also its index in the `spelled` list of
// parse_command_line, which the later checks use to learn whether and how the option was given.
struct OptionRule {
  std::array<const char*, 2> names;  // a second spelling, or nullptr
  // When false, the setter gets an empty value, and "--name=value" is refused before it is called.
  bool takes_value;
  Allowed allowed;
  // Sets what the option says; `name` is the spelling given.
  void (*set)(Parse& parse, const std::string& name, const std::string& value);
};

// Looks a value up among fixed words, matching case exactly, and collects the words on the way for
// the message: three choices read "1080p, 1440p or 2160p". Callers spell out T and N because they
// cannot be deduced from a nested braced list.
template <typename T, size_t N>
T named(const std::string& option, const std::string& value,
        const std::array<std::pair<const char*, T>, N>& choices) {
  std::string names;
  for (size_t i = 0; i < N; ++i) {
    if (value == choices[i].first) return choices[i].second;
    names += std::string(i == 0 ? "" : i + 1 == N ? " or " : ", ") + choices[i].first;
  }
  throw Failure{option + " needs " + names + ", not " + quoted_value(value)};
}

// Every option, in the order in which the checks of where they may be
// given report them.
const OptionRule kOptionRules[] = {
    {{"--help", "-h"}, false, Allowed::anywhere,
     [](Parse& p, const std::string&, const std::string&) {
       p.line.action = CommandLine::Action::help;
     }},
    {{"--version", "-V"}, false, Allowed::anywhere,
     [](Parse& p, const std::string&, const std::string&) {
       // Help outranks version in either order: --help overwrites the action without a test, and
       // --version leaves it alone once it is help.
       if (p.line.action != CommandLine::Action::help) p.line.action = CommandLine::Action::version;
     }},
    {{"--window", "--fullscreen"}, false, Allowed::window_only,
     [](Parse& p, const std::string& name, const std::string&) {
       // One setter serves both spellings, so the last one given decides.
       p.options.window = name == "--window";
     }},
    {{"--vsync", "--no-vsync"}, false, Allowed::window_only,
     [](Parse& p, const std::string& name, const std::string&) {
       // Fills the optional even for --no-vsync; an empty one means that neither was given and
       // leaves the choice to vsync_wanted.
       p.options.vsync = name == "--vsync";
     }},
    {{"--smooth", nullptr}, false, Allowed::window_only,
     [](Parse& p, const std::string&, const std::string&) { p.options.smooth = true; }},
    {{"--integer", nullptr}, false, Allowed::window_only,
     [](Parse& p, const std::string&, const std::string&) { p.options.integer = true; }},
    {{"--show-fps", nullptr}, false, Allowed::window_only,
     [](Parse& p, const std::string&, const std::string&) { p.options.show_fps = true; }},
    {{"--no-osd", nullptr}, false, Allowed::window_only,
     [](Parse& p, const std::string&, const std::string&) { p.options.osd = false; }},
    {{"--start", nullptr}, true, Allowed::anywhere,
     [](Parse& p, const std::string&, const std::string& value) {
       p.options.start = start_option(value);
     }},
    {{"--silent", nullptr}, false, Allowed::anywhere,
     [](Parse& p, const std::string&, const std::string&) { p.options.silent = true; }},
    {{"--scale", nullptr}, true, Allowed::window_or_capture,
     [](Parse& p, const std::string& name, const std::string& value) {
       // The lower bound of 1 keeps 0 free to mean "not given", which the `scale > 0` tests in
       // check_capture depend on.
       p.options.scale = static_cast<int32_t>(integer_option(name, value, 1, 8));
     }},
    {{"--fps", nullptr}, true, Allowed::anywhere,
     [](Parse& p, const std::string& name, const std::string& value) {
       // 0 is accepted here because a window may run unpaced. Whether a capture follows is not
       // known yet, so check_capture refuses it there.
       p.options.fps = static_cast<int32_t>(integer_option(name, value, 0, 1000));
       p.fps_given = true;
     }},
    {{"--format", nullptr}, true, Allowed::window_only,
     [](Parse& p, const std::string&, const std::string& value) {
       p.options.format = pixel_format_named(value);
       // A negative index means that the name was not found. The list in the message is built from
       // kPixelFormats, so it follows the table.
       if (p.options.format < 0) {
         std::string names;
         for (const PixelFormat& f : kPixelFormats) names += std::string(" ") + f.name;
         throw Failure{"--format needs one of" + names + ", not " + quoted_value(value)};
       }
     }},
    {{"--renderer", nullptr}, true, Allowed::window_only,
     [](Parse& p, const std::string&, const std::string& value) {
       if (value == "auto") {
         p.options.renderer = RendererChoice::automatic;
       } else if (value == "gpu") {
         p.options.renderer = RendererChoice::gpu;
       } else if (value == "surface") {
         p.options.renderer = RendererChoice::surface;
       } else {
         throw Failure{"--renderer needs auto, gpu or surface, not '" + value + "'"};
       }
     }},
    {{"--capture", nullptr}, true, Allowed::anywhere,
     [](Parse& p, const std::string&, const std::string& value) {
       p.options.capture = value;
       if (value.empty()) throw Failure{"--capture needs a path"};
     }},
    {{"--frames", nullptr}, true, Allowed::capture_only,
     [](Parse& p, const std::string&, const std::string& value) { frames_option(value, p.options); }},
    {{"--seconds", nullptr}, true, Allowed::capture_only,
     [](Parse& p, const std::string&, const std::string& value) {
       p.options.seconds = seconds_option(value);
     }},
    {{"--press", nullptr}, true, Allowed::capture_only,
     [](Parse& p, const std::string&, const std::string& value) { press_option(value, p.options); }},
    {{"--overwrite", nullptr}, false, Allowed::capture_only,
     [](Parse& p, const std::string&, const std::string&) { p.options.overwrite = true; }},
    {{"--video-size", nullptr}, true, Allowed::capture_only,
     [](Parse& p, const std::string& name, const std::string& value) {
       p.options.video_size = named<VideoSize, 3>(name, value,
                                                  {{{"1080p", VideoSize::hd1080},
                                                    {"1440p", VideoSize::qhd1440},
                                                    {"2160p", VideoSize::uhd2160}}});
     }},
    {{"--quality", nullptr}, true, Allowed::capture_only,
     [](Parse& p, const std::string& name, const std::string& value) {
       p.options.quality = named<Quality, 3>(name, value,
                                             {{{"web", Quality::web},
                                               {"high", Quality::high},
                                               {"lossless", Quality::lossless}}});
     }},
};

// Compares whole names, so abbreviations are not recognised. The pointer returned leads into
// kOptionRules, which lets the caller subtract the table's start to get the index.
const OptionRule* rule_named(const std::string& name) {
  for (const OptionRule& rule : kOptionRules) {
    for (const char* spelling : rule.names) {
      // The null test has to come first: comparing a std::string with a null pointer is undefined.
      if (spelling != nullptr && name == spelling) return &rule;
    }
  }
  return nullptr;
}

// What a capture's path and its kind allow: checked once every option is in.
void check_capture(const Parse& p, const std::vector<std::string>& spelled) {
  // The order of the checks decides which message appears when several apply, since the first one
  // throws.
  const Options& options = p.options;
  const std::filesystem::path path = path_from_utf8(*options.capture);
  const bool video = is_video_path(path);
  const bool sound_only = is_sound_path(path);
  // A name with an extension is taken for a file: one that is no video or
  // sound file is most likely a mistake, unless it names a folder that exists.
  std::error_code error;
  // "shots.v2" is refused unless that folder exists, while "shots.v2/" passes, because a path
  // ending in a slash has no file name and so no extension. The error_code overload returns false
  // on failure instead of throwing an exception that parse_command_line does not catch.
  if (!path.extension().empty() && !video && !sound_only &&
      !std::filesystem::is_directory(path, error)) {
    throw Failure{"--capture " + quoted_value(*options.capture) +
                  " is no video type (.mp4, .mkv, .webm, .mov), no sound file (.wav, .flac)"
                  " and no existing folder; a new folder's name needs no extension (or ends in /)"};
  }
  // Goes by table order, not by the order on the command line, and names the spelling given, such
  // as "--no-vsync".
  for (size_t i = 0; i < std::size(kOptionRules); ++i) {
    if (kOptionRules[i].allowed == Allowed::window_only && !spelled[i].empty()) {
      throw Failure{spelled[i] + " and --capture do not go together"};
    }
  }
  // Has to come before the frame limit below, which multiplies by the rate.
  if (p.fps_given && options.fps == 0) throw Failure{"--capture needs --fps of 1 or more"};
  // A path that is there already must be a folder or a video's or sound's file.
  if (std::filesystem::exists(path, error) && !std::filesystem::is_directory(path, error) &&
      !video && !sound_only) {
    throw Failure{"--capture " + quoted_value(*options.capture) +
                  " is a file, not a folder; a folder capture needs a new name or a folder"};
  }
  // Frames count from 0, hence the - 1: at 60 frames a second the last one allowed is 86400 * 60 -
  // 1 = 5183999. Multiplying as int64_t leaves ample room even at 1000.
  const int64_t latest = static_cast<int64_t>(kLongestCapture) * options.fps - 1;
  if (options.last_frame && *options.last_frame > latest) {
    throw Failure{"--frames reaches past frame " + std::to_string(latest) + ", " +
                  seconds_text(kLongestCapture) + " s of show at " + std::to_string(options.fps) +
                  " frames a second"};
  }
  const bool sized = options.video_size != VideoSize::scaled;
  if (sized && !video) throw Failure{"--video-size needs a video --capture (.mp4, .mkv, .webm, .mov)"};
  if (sized && options.scale > 0) throw Failure{"--video-size and --scale do not go together"};
  // Compares with the default, so an explicit "--quality web" passes for folders and sound files
  // too.
  if (options.quality != Quality::web && !video) {
    throw Failure{"--quality needs a video --capture (.mp4, .mkv, .webm, .mov)"};
  }
  if (options.quality == Quality::high && lower_extension(path) == ".webm") {
    throw Failure{"--quality high needs an .mp4, .mov or .mkv video (H.264 in 4:4:4), not " +
                  quoted_value(*options.capture)};
  }
  if (options.quality == Quality::lossless && lower_extension(path) != ".mkv") {
    throw Failure{"--quality lossless needs a .mkv video (FFV1 pictures, FLAC sound), not " +
                  quoted_value(*options.capture)};
  }
  // A sound file has no picture to scale, and with --silent there would be no music to put in it.
  if (sound_only) {
    if (options.silent) throw Failure{"--silent and a sound-only --capture do not go together"};
    if (options.scale > 0) throw Failure{"--scale and a sound-only --capture do not go together"};
  }
}

}  // namespace

// Does not throw Failure to its caller: a bad command line comes back as Action::error with its
// message, and the options may then be only partly filled.
CommandLine parse_command_line(const std::vector<std::string>& arguments) {
  CommandLine result;
  Parse p{result, result.options};
  // The spelling each rule was last given in; empty: not given.
  std::vector<std::string> spelled(std::size(kOptionRules));
  try {
    for (size_t i = 0; i < arguments.size(); ++i) {
      std::string option = arguments[i];
      std::optional<std::string> attached;
      // Only names starting with "--" are split, and at the first equals sign: "--capture=a=b.mp4"
      // gives the value "a=b.mp4". "-h=x" stays whole and is unknown.
      if (const size_t equals = option.find('='); option.rfind("--", 0) == 0 &&
                                                  equals != std::string::npos) {
        // The value has to be copied out before the next line cuts it off `option`.
        attached = option.substr(equals + 1);
        option = option.substr(0, equals);
      }
      const OptionRule* rule = rule_named(option);
      if (rule == nullptr) throw Failure{"unknown option " + quoted_value(arguments[i])};
      std::string value;
      if (rule->takes_value) {
        // An attached value counts even when empty, so "--capture=" reaches the setter and does
        // not take the next argument.
        if (attached) {
          value = *attached;
        } else if (i + 1 < arguments.size()) {
          // Advances the loop past the value. The next argument is taken whatever it looks like,
          // even if it begins with "--".
          value = arguments[++i];
        } else {
          throw Failure{option + " needs a value"};
        }
      } else if (attached) {
        throw Failure{option + " takes no value"};
      }
      rule->set(p, option, value);
      // Stored after the setter has accepted the value. A repeated option overwrites the spelling,
      // so messages quote the last one.
      spelled[static_cast<size_t>(rule - kOptionRules)] = option;
    }
    const Options& options = result.options;
    if (!options.capture) {
      for (size_t i = 0; i < std::size(kOptionRules); ++i) {
        if (kOptionRules[i].allowed == Allowed::capture_only && !spelled[i].empty()) {
          throw Failure{spelled[i] + " needs --capture"};
        }
      }
    } else {
      check_capture(p, spelled);
    }
    // Looks at the final state of `window`: "--window --fullscreen --scale 2" is refused because
    // --fullscreen cleared it again.
    for (size_t i = 0; i < std::size(kOptionRules); ++i) {
      if (kOptionRules[i].allowed == Allowed::window_or_capture && !spelled[i].empty() &&
          !options.window && !options.capture) {
        throw Failure{spelled[i] + " needs --window or --capture"};
      }
    }
    if (options.smooth && options.integer) {
      throw Failure{"--smooth and --integer do not go together"};
    }
  } catch (const Failure& failure) {
    // Help seen before the problem still wins: "--help --bogus" shows the help. "--bogus --help"
    // is an error, because the parse stopped before reaching --help.
    if (result.action == CommandLine::Action::help) return result;
    result.action = CommandLine::Action::error;
    result.error = failure.message;
  }
  return result;
}

// Takes the earlier of the two limits: "--frames 0-1000 --seconds 2.5" at 60 frames a second ends
// at min(1000, 149) = 149.
int64_t capture_end_frame(const Options& options) {
  int64_t end = -1;
  if (options.last_frame) end = *options.last_frame;
  // From a start point the seconds are the length recorded from it.
  if (options.seconds && !options.start) {
    // The frames whose show time n / fps lies before the limit.
    const int64_t count = static_cast<int64_t>(std::ceil(*options.seconds * options.fps));
    // Turns a count into the number of its last frame: 2.5 s at 60 is 150 frames, 0 to 149.
    const int64_t last = std::max<int64_t>(count - 1, 0);
    end = end < 0 ? last : std::min(end, last);
  }
  return end;
}

// The counterpart of capture_end_frame for a start point. It returns a number of frames, not a
// frame number, since a scene's first frame is not known at this stage: 2 s at 60 gives 120.
int64_t capture_length(const Options& options) {
  if (!options.seconds || !options.start) return -1;
  return std::max<int64_t>(static_cast<int64_t>(std::ceil(*options.seconds * options.fps)), 1);
}

// `fps` has to be at least 1, which check_capture ensures for captures.
int64_t first_frame_at(double seconds, int32_t fps) {
  // As the capture clock reads it: the first n with n / fps >= seconds.
  auto reached = [&](int64_t n) { return static_cast<double>(n) / static_cast<double>(fps) >= seconds; };
  // Only an estimate, as the product may be rounded; the loops below correct it with the clock's
  // own division. For 0.07 s at 100 a second the product comes out just above 7 and gives 8, but 7
  // / 100 already reaches 0.07, so the result is 7.
  int64_t n = std::max<int64_t>(static_cast<int64_t>(std::ceil(seconds * fps)), 0);
  while (n > 0 && reached(n - 1)) --n;
  while (!reached(n)) ++n;
  return n;
}

// A given --vsync or --no-vsync wins over the rate: "--fps 0" alone yields false, "--fps 0
// --vsync" true.
bool vsync_wanted(const Options& options) { return options.vsync.value_or(options.fps > 0); }

// Returns a string literal, so nobody has to free it. The scene names, limits and defaults in it
// are typed by hand and have to be changed together with kOptionRules, kLatestStart and the
// defaults in Options.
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
  --no-osd             no on-screen display after the player's keys, and no
                       pause mark (the window's title still says "paused")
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
                       video with the music (made by ffmpeg); .wav or .flac
                       is the music alone; a PATH without an extension, or an
                       existing folder, is a folder that gets
                       frame-00000.png, frame-00001.png, ... and the music as
                       music.wav. Without --seconds or --frames the capture
                       ends after the credits' first round
  --frames LIST        with --capture: write only these frames, then end;
                       LIST is frames and ranges A-B: 850,3300,5700-5710
  --seconds S          with --capture: end after S seconds of show time; with
                       --start, record S seconds from there
  --video-size SIZE    with a video --capture: 1080p, 1440p or 2160p, the
                       picture scaled by 2, 2 or 4 between black bars
  --quality Q          with a video --capture: web (default, small), high
                       (.mp4, .mov, .mkv: H.264 in 4:4:4, for uploading to a
                       video site) or lossless (.mkv only: FFV1 and FLAC, the
                       PNG frames' very pixels)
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
show as Escape does; Space or P pauses and resumes; F, F11 or Alt+Enter
switches between full screen and a window; Left/Right seek 5 s (1 s with
Shift), , and . a frame, PageUp/PageDown the scenes, Home/End the start and
the finale, Up/Down or +/- the volume, M mutes. Closing the window, SIGINT and SIGTERM ask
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
