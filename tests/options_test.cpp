/*
 * Turns lists of command-line words into a CommandLine and checks the action, the options or the
 * error that comes back. Valid input is compared field by field, and refused input by the text of
 * its message, mostly through tables of cases run in a loop. Helpers that work on finished
 * options, such as capture_end_frame, capture_length and vsync_wanted, are called directly on the
 * result or on Options filled in by hand. Whether a capture path is accepted can depend on what is
 * on disk, so two tests create real files or folders in the temporary directory and remove them at
 * the end.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "capture/capture_display.h"

namespace vesk {
namespace {

// Takes the list by value so that tests can pass a braced list, with {} for an empty command line.
// The program's name is not part of the list.
CommandLine parse(std::vector<std::string> arguments) { return parse_command_line(arguments); }

TEST(CommandLine, AcceptsEveryOption) {
  // Mixes the two spellings, a value after a space and a value after an equals sign. The folder
  // name holds a space, since words arrive already split. Two keys are pressed on frame 9 to show
  // that a frame may have several.
  const CommandLine c = parse({"--capture", "out dir", "--scale=3", "--fps", "30", "--frames",
                               "10-20", "--seconds", "2.5", "--press", "5:esc,7:TAB,9:f10,9:q"});
  // Must be an ASSERT: the lines below dereference optionals, which is undefined if parsing failed
  // and left them empty.
  ASSERT_EQ(c.action, CommandLine::Action::play) << c.error;
  EXPECT_EQ(*c.options.capture, "out dir");
  EXPECT_EQ(c.options.scale, 3);
  EXPECT_EQ(c.options.fps, 30);
  EXPECT_EQ(*c.options.first_frame, 10);
  EXPECT_EQ(*c.options.last_frame, 20);
  EXPECT_EQ(*c.options.seconds, 2.5);
  // Stops the test on a wrong count, because the checks below index up to element 3.
  ASSERT_EQ(c.options.presses.size(), 4u);
  EXPECT_EQ(c.options.presses[0].frame, 5);
  EXPECT_EQ(c.options.presses[0].code, kKeyEscape);
  // Given as TAB in capitals, so the names of special keys are matched without regard to case.
  EXPECT_EQ(c.options.presses[1].code, kKeyTab);
  // Function keys have consecutive codes counted from f1, so f10 is nine above kKeyF1.
  EXPECT_EQ(c.options.presses[2].code, kKeyF1 + 9);
  EXPECT_EQ(c.options.presses[3].code, 'q');

  EXPECT_EQ(parse({}).action, CommandLine::Action::play);
  EXPECT_FALSE(parse({}).options.silent);
  EXPECT_TRUE(parse({"--silent"}).options.silent);
  EXPECT_TRUE(parse({"--capture", "show.mp4", "--silent"}).options.silent);
  // A rate of 0 is valid for a window but refused with --capture, as the table of bad input shows.
  EXPECT_EQ(parse({"--window", "--scale", "2", "--fps", "0"}).options.fps, 0);
  // No format asked for is -1, because 0 is a real choice: rgb32 just below.
  EXPECT_EQ(parse({}).options.format, -1);
  EXPECT_EQ(parse({"--format", "rgb32"}).options.format, 0);
  EXPECT_EQ(parse({"--window", "--format=bgr555"}).options.format, 7);
  EXPECT_EQ(parse({}).options.renderer, RendererChoice::automatic);
  EXPECT_EQ(parse({"--renderer", "gpu"}).options.renderer, RendererChoice::gpu);
  EXPECT_EQ(parse({"--window", "--renderer=surface"}).options.renderer, RendererChoice::surface);
  // A repeated option is not an error; the later value replaces the earlier one.
  EXPECT_EQ(parse({"--renderer", "surface", "--renderer", "auto"}).options.renderer,
            RendererChoice::automatic);
  EXPECT_EQ(parse({"--help"}).action, CommandLine::Action::help);
  EXPECT_EQ(parse({"-h"}).action, CommandLine::Action::help);
  EXPECT_EQ(parse({"--version"}).action, CommandLine::Action::version);
  EXPECT_EQ(parse({"-V"}).action, CommandLine::Action::version);
  EXPECT_EQ(parse({"-V", "-h"}).action, CommandLine::Action::help);  // help wins, as with the long forms
}

TEST(CommandLine, RejectsBadInputWithOneLine) {
  // Holds unknown words, missing or malformed values, values just past a limit, and valid options
  // in a combination that is refused. For instance --scale 2 fails alone yet passes with --window,
  // so rows about a value carry the options they need; otherwise they would fail for the wrong
  // reason and prove nothing.
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus"},
      {"-x"},
      {"extra"},
      {"--scale"},
      {"--window", "--scale", "0"},
      {"--window", "--scale", "9"},
      {"--window", "--scale", "two"},
      {"--window", "--scale", "-1"},
      {"--window", "--scale", "2.5"},
      {"--fps", "1001"},
      {"--fps", ""},
      {"--capture"},
      {"--capture", ""},
      {"--silent=yes"},
      {"--capture", "d", "--frames", "9-3"},
      {"--capture", "d", "--frames", "3,"},
      {"--capture", "d", "--frames", "a-b"},
      {"--capture", "d", "--frames", "-3-5"},
      {"--capture", "d", "--seconds", "0"},
      {"--capture", "d", "--seconds", "-2"},
      {"--capture", "d", "--seconds", "nan"},
      {"--capture", "d", "--seconds", "1e999"},
      {"--capture", "d", "--press", "10:bogus"},
      {"--capture", "d", "--press", "10"},
      {"--capture", "d", "--press", "x:esc"},
      {"--capture", "d", "--press", "10:esc,"},
      {"--capture", "d", "--press", "10:f11"},
      {"--capture", "d", "--fps", "0"},
      {"--capture", "d", "--window"},
      {"--frames", "1-2"},
      {"--seconds", "3"},
      {"--press", "1:esc"},
      {"--scale", "2"},
      {"--window=yes"},
      {"--format"},
      {"--format", "rgb16"},
      {"--format", "RGB565"},
      {"--format", ""},
      {"--capture", "d", "--format", "rgb565"},
      {"--renderer"},
      {"--renderer", "opengl"},
      {"--renderer", "GPU"},
      {"--renderer", ""},
      {"--capture", "d", "--renderer", "surface"},
      {"--capture", "d", "--fullscreen"},
      {"--capture", "d", "--vsync"},
      {"--capture", "d", "--no-vsync"},
      {"--capture", "d", "--smooth"},
      {"--capture", "d", "--integer"},
      {"--capture", "d", "--show-fps"},
      {"--window", "--smooth", "--integer"},
      {"--fullscreen", "--scale", "2"},
      {"--window", "--scale", "2", "--fullscreen"},
      {"--vsync=yes"},
      {"--start"},
      {"--start", ""},
      {"--start", "loading"},
      {"--start", "Tunnel"},
      {"--start", "nowhere"},
      {"--start", "-5"},
      {"--start", "1e999"},
      {"--start", "12s"},
      // Only plain decimals, and no further than the show can reach soon.
      {"--start", "0x10"},
      {"--start", "1e3"},
      {"--start", "1.2.3"},
      {"--start", "."},
      {"--start", "+5"},
      {"--start", " 5"},
      {"--start", "3600.5"},
      {"--start", "10000000"},
      {"--capture", "d", "--seconds", "0x10"},
      {"--capture", "d", "--seconds", "86400.1"},
      {"--capture", "d", "--frames", "0-5184000"},
      {"--capture", "d", "--fps", "30", "--frames", "2592000-2592000"},
  };
  for (const auto& arguments : bad) {
    const CommandLine c = parse(arguments);
    // The rows have no names, so the joined arguments identify the failing one in the test's
    // output.
    std::string joined;
    for (const auto& a : arguments) joined += a + " ";
    EXPECT_EQ(c.action, CommandLine::Action::error) << joined;
    EXPECT_FALSE(c.error.empty()) << joined;
    // The message has to fit on one line, so a line break anywhere in it is a failure.
    EXPECT_EQ(c.error.find('\n'), std::string::npos) << joined;
  }
}

TEST(CommandLine, LimitsAndPlainNumbersAccepted) {
  // The limit itself is accepted; 3600.5 is in the table of bad input.
  EXPECT_EQ(parse({"--start", "3600"}).options.start->seconds, 3600.0);
  EXPECT_EQ(parse({"--start", "12.5"}).options.start->seconds, 12.5);
  EXPECT_EQ(parse({"--start", ".5"}).options.start->seconds, 0.5);
  EXPECT_EQ(parse({"--start", "7."}).options.start->seconds, 7.0);
  // Leading zeros do not switch to octal: 0010 is ten, not eight.
  EXPECT_EQ(parse({"--start", "0010"}).options.start->seconds, 10.0);
  // A capture may cover 86400 seconds. At the default 60 frames per second that is 86400 * 60 =
  // 5184000 frames, numbered from 0, so 5183999 is the last one allowed and 5184000 is refused
  // above.
  EXPECT_EQ(parse({"--capture", "d", "--frames", "0-5183999"}).action, CommandLine::Action::play);
  // The frame limit follows the rate: 86400 * 30 = 2592000 frames, the last being 2591999.
  EXPECT_EQ(parse({"--capture", "d", "--fps", "30", "--frames", "0-2591999"}).action,
            CommandLine::Action::play);
  EXPECT_EQ(*parse({"--capture", "d", "--seconds", "86400"}).options.seconds, 86400.0);
}

TEST(CommandLine, AnExistingPathMustBeAFolderOrAVideo) {
  const std::filesystem::path root =
      std::filesystem::path(::testing::TempDir()) / "vesk-options-existing";
  // Creates the root along with the folder inside it. This has to come first, because an ofstream
  // does not create missing folders.
  std::filesystem::create_directories(root / "folder.mp4");
  // The temporary stream closes at the end of the statement, so the file is on disk before
  // anything is parsed.
  std::ofstream(root / "plain") << "x";
  std::ofstream(root / "old.mp4") << "x";
  const struct {
    std::filesystem::path path;
    bool accepted;
  } cases[] = {
      {root / "plain", false},       // a file where a folder would go
      {root / "folder.mp4", true},   // a folder, whatever its name
      {root / "old.mp4", true},      // a video (refused later without --overwrite)
      {root / "new", true},
  };
  // Uses EXPECT throughout, so a failed case does not return early and skip the clean-up at the
  // end.
  for (const auto& c : cases) {
    const CommandLine line = parse({"--capture", c.path.string()});
    EXPECT_EQ(line.action == CommandLine::Action::play, c.accepted) << c.path << ": " << line.error;
  }
  // The extension alone does not decide: both names end in .mp4, but an existing folder is treated
  // as a folder.
  EXPECT_FALSE(is_video_path(root / "folder.mp4"));
  EXPECT_TRUE(is_video_path(root / "old.mp4"));
  std::filesystem::remove_all(root);
}

TEST(CommandLine, OverwriteGoesWithACapture) {
  EXPECT_FALSE(parse({"--capture", "d"}).options.overwrite);
  EXPECT_TRUE(parse({"--capture", "d", "--overwrite"}).options.overwrite);
  // Without a capture there is nothing to overwrite, so the option is refused rather than ignored.
  EXPECT_EQ(parse({"--overwrite"}).action, CommandLine::Action::error);
  EXPECT_EQ(parse({"--capture", "d", "--overwrite=yes"}).action, CommandLine::Action::error);
}

TEST(CommandLine, CapturePathsWithAnExtensionAreVideosOrExistingFolders) {
  const std::string folder = ::testing::TempDir() + "vesk-options.d";
  // This folder's name ends in .d, which is not a video or sound type. It is accepted because it
  // exists, whereas x/run.1 with its unknown extension is refused.
  std::filesystem::create_directories(folder);
  // Only the last extension counts, so show.mp4.part is refused, and case does not matter. A
  // leading dot, as in .hidden, does not begin an extension, and a trailing slash marks a folder
  // even when its name has a dot.
  const struct {
    std::string path;
    bool accepted;
  } cases[] = {
      {"show.mp4", true},  {"show.MKV", true},   {"a/show.webm", true}, {"show.mov", true},
      {"frames", true},    {"new.d/", true},     {".hidden", true},     {folder, true},
      {"show.avi", false}, {"show.png", false},  {"x/run.1", false},    {"show.mp4.part", false},
      {"music.wav", true}, {"a/music.FLAC", true}, {"music.ogg", false},
  };
  for (const auto& c : cases) {
    const CommandLine line = parse({"--capture", c.path});
    EXPECT_EQ(line.action == CommandLine::Action::play, c.accepted) << c.path << ": " << line.error;
    if (!c.accepted) {
      // The message names every accepted type.
      for (const char* type : {".mp4", ".mkv", ".webm", ".mov"}) {
        EXPECT_NE(line.error.find(type), std::string::npos) << line.error;
      }
    }
  }
  std::filesystem::remove_all(folder);
}

TEST(CommandLine, MessagesShowArgumentsOnOneShortLine) {
  // Far longer than a message may be, so quoting the value whole would break the size check below.
  const std::string long_value(100000, '7');
  const struct {
    std::vector<std::string> arguments;
    // Control characters must appear as visible escapes, while the bytes of é pass through
    // unchanged. A long value is cut to 60 bytes followed by three dots.
    std::string shown;  // what the message must hold
  } cases[] = {
      {{"--fps", "6\n0"}, "'6\\n0'"},
      {{"--fps", "\x1b[2J"}, "'\\x1b[2J'"},
      {{"--bogus\tx"}, "'--bogus\\tx'"},
      {{"--capture", "d", "--press", "1:\r"}, "'\\r'"},
      {{"--fps", long_value}, "'" + std::string(60, '7') + "...'"},
      {{"--format", "r\xc3\xa9" + std::string(70, 'x')}, "'r\xc3\xa9"},
  };
  for (const auto& c : cases) {
    const CommandLine line = parse(c.arguments);
    ASSERT_EQ(line.action, CommandLine::Action::error);
    EXPECT_NE(line.error.find(c.shown), std::string::npos) << line.error;
    EXPECT_LT(line.error.size(), 200u) << line.error;
    // Tests for raw control characters. The cast matters: where char is signed, the bytes of é
    // would be negative and count as below 0x20.
    for (char ch : line.error) {
      EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << line.error;
    }
  }
  // A cut never splits a character of several bytes.
  EXPECT_EQ(quoted_value(std::string(59, 'a') + "\xc3\xa9" "b"), "'" + std::string(59, 'a') + "...'");
  EXPECT_EQ(quoted_value("short"), "'short'");
  // The line break turns into two characters, a backslash and an n.
  EXPECT_EQ(one_line("two\nlines"), "two\\nlines");
  // A long message gives way in the middle: its reason, at the end, stays.
  const std::string reason = ": No space left on device";
  // Over 3000 bytes long, with the useful parts at the two ends: what failed at the front, 14
  // bytes of which are checked, and the reason at the back.
  const std::string message = "cannot write /" + std::string(3000, 'a') + "/frame.png" + reason;
  const std::string line = one_line(message);
  EXPECT_LE(line.size(), 500u);
  EXPECT_EQ(line.substr(0, 14), "cannot write /");
  EXPECT_EQ(line.substr(line.size() - reason.size()), reason);
  EXPECT_NE(line.find("..."), std::string::npos);
  // Never inside a character of several bytes, at either cut: each é here
  // straddles one.
  const std::string e = "\xc3\xa9";
  // The full text is 2499 bytes. Keeping 248 bytes from the front and 249 from the back, with
  // three dots between, would make exactly 500 but would halve both accents. The result may
  // therefore be shorter than 500, which is why the size is checked as an upper bound.
  const std::string accents =
      one_line(std::string(247, 'x') + e + std::string(2000, 'z') + e + std::string(248, 'y'));
  EXPECT_LE(accents.size(), 500u);
  // Looks both ways, since a cut can leave a first byte without its second or a second byte
  // without its first.
  for (size_t i = 0; i < accents.size(); ++i) {
    const auto c = static_cast<unsigned char>(accents[i]);
    if (c == 0xc3) {
      EXPECT_TRUE(i + 1 < accents.size() && static_cast<unsigned char>(accents[i + 1]) == 0xa9) << i;
    }
    if (c == 0xa9) {
      EXPECT_TRUE(i > 0 && static_cast<unsigned char>(accents[i - 1]) == 0xc3) << i;
    }
  }
}

TEST(CommandLine, PlayerOptions) {
  const Options plain = parse({}).options;
  EXPECT_FALSE(plain.window);
  EXPECT_FALSE(plain.smooth);
  EXPECT_FALSE(plain.integer);
  EXPECT_FALSE(plain.show_fps);
  EXPECT_FALSE(plain.start);
  // The last of --window and --fullscreen counts.
  EXPECT_TRUE(parse({"--fullscreen", "--window"}).options.window);
  // The window flag goes back to false, so --fullscreen cancels an earlier --window instead of
  // conflicting with it.
  EXPECT_FALSE(parse({"--window", "--fullscreen"}).options.window);
  EXPECT_TRUE(parse({"--window", "--smooth"}).options.smooth);
  EXPECT_TRUE(parse({"--integer"}).options.integer);
  EXPECT_TRUE(parse({"--show-fps"}).options.show_fps);

  // Paced shows wait for the vertical blank unless told not to; an unpaced
  // one runs as fast as it can unless told to wait.
  const struct {
    std::vector<std::string> arguments;
    // The outcome of vsync_wanted, which weighs the rate against an explicit choice. With --fps 0
    // the default is false, but adding --vsync makes it true; when both switches are given, the
    // last one wins.
    bool vsync;
  } vsyncs[] = {
      {{}, true},
      {{"--no-vsync"}, false},
      {{"--fps", "30"}, true},
      {{"--fps", "0"}, false},
      {{"--fps", "0", "--vsync"}, true},
      {{"--vsync", "--no-vsync"}, false},
      {{"--no-vsync", "--vsync"}, true},
  };
  for (const auto& c : vsyncs) {
    const CommandLine line = parse(c.arguments);
    ASSERT_EQ(line.action, CommandLine::Action::play) << line.error;
    EXPECT_EQ(vsync_wanted(line.options), c.vsync) << ::testing::PrintToString(c.arguments);
  }

  // --start takes the scenes after the loading screen by name, or seconds.
  const struct {
    std::string text;
    // A scene's number, or -1 when the start is given in seconds. Scene 0 cannot be named here:
    // loading is in the table of bad input.
    int32_t scene;
    double seconds;
  } starts[] = {
      {"title", 1, 0.0},  {"bump", 2, 0.0},     {"rings", 3, 0.0},  {"ball", 4, 0.0},
      {"waves", 5, 0.0},  {"tunnel", 6, 0.0},   {"rotozoom", 7, 0.0}, {"finale", 8, 0.0},
      {"0", -1, 0.0},     {"42.5", -1, 42.5},   {".5", -1, 0.5},
  };
  for (const auto& c : starts) {
    // A start point has to parse the same way for a played show and for a capture.
    for (const bool capture : {false, true}) {
      std::vector<std::string> arguments = {"--start", c.text};
      if (capture) arguments.insert(arguments.end(), {"--capture", "d"});
      const CommandLine line = parse(arguments);
      ASSERT_EQ(line.action, CommandLine::Action::play) << c.text << ": " << line.error;
      // The start is optional, so this must hold before its fields are read.
      ASSERT_TRUE(line.options.start) << c.text;
      EXPECT_EQ(line.options.start->scene, c.scene) << c.text;
      EXPECT_EQ(line.options.start->seconds, c.seconds) << c.text;
    }
  }
  // A bad --start names what it takes.
  const std::string error = parse({"--start", "nowhere"}).error;
  // The message lists scene names as well as mentioning seconds; one name stands for the list.
  EXPECT_NE(error.find("tunnel"), std::string::npos) << error;
  EXPECT_NE(error.find("seconds"), std::string::npos) << error;
}

TEST(CommandLine, CaptureEndFrame) {
  Options o;
  o.capture = "d";
  // With neither a length nor a last frame, -1 means that no end is set.
  EXPECT_EQ(capture_end_frame(o), -1);
  o.seconds = 200;
  EXPECT_EQ(capture_end_frame(o), 11999);  // frames 0..11999 are before 200 s
  o.seconds = 0.001;
  // Frame 0 is shown at time 0, which is before 0.001 s, so even a tiny length keeps one frame.
  EXPECT_EQ(capture_end_frame(o), 0);
  o.seconds = 200;
  o.last_frame = 50;
  // When both limits are set the earlier one wins: frame 50 comes before 11999.
  EXPECT_EQ(capture_end_frame(o), 50);
  o.fps = 30;
  o.last_frame = 7000;
  // At 30 frames per second, 200 s hold frames 0 to 5999, so this time the length ends the capture
  // before frame 7000.
  EXPECT_EQ(capture_end_frame(o), 5999);
}

TEST(CommandLine, FrameListsAreKeptInOrderWithOverlapsJoined) {
  const struct {
    std::string text;
    // The ranges expected after sorting and joining. In 10-20,15-30,31,40 the first two overlap
    // and make 10-30, then 31 follows directly and extends that to 10-31. Frame 40 stays apart
    // because 32 to 39 are missing.
    std::vector<std::pair<int64_t, int64_t>> ranges;  // empty: refused
  } cases[] = {
      {"12-14", {{12, 14}}},
      {"3", {{3, 3}}},
      {"850,3300,5700-5710", {{850, 850}, {3300, 3300}, {5700, 5710}}},
      {"5700-5710,850", {{850, 850}, {5700, 5710}}},
      {"10-20,15-30,31,40", {{10, 31}, {40, 40}}},
      {"7,7", {{7, 7}}},
      {"0-0", {{0, 0}}},
      {"3,", {}},
      {",3", {}},
      {"3,,4", {}},
      {"9-3", {}},
      {"1,9-3", {}},
      {"1-2-3", {}},
      {"-5", {}},
      {"1 ,2", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const CommandLine line = parse({"--capture", "d", "--frames", c.text});
    if (c.ranges.empty()) {
      EXPECT_EQ(line.action, CommandLine::Action::error) << c.text;
      EXPECT_NE(line.error.find("--frames"), std::string::npos) << line.error;
      // A refused list has no ranges, and front() and back() on the empty expectation below would
      // be undefined.
      continue;
    }
    ASSERT_EQ(line.action, CommandLine::Action::play) << c.text << ": " << line.error;
    std::vector<std::pair<int64_t, int64_t>> got;
    for (const FrameRange& r : line.options.frame_ranges) got.emplace_back(r.first, r.last);
    EXPECT_EQ(got, c.ranges) << c.text;
    // The first and last frame are the outer ends of the sorted list, not of the text:
    // 5700-5710,850 starts at 850.
    EXPECT_EQ(*line.options.first_frame, c.ranges.front().first) << c.text;
    EXPECT_EQ(*line.options.last_frame, c.ranges.back().second) << c.text;
  }
  // A range the wrong way round is named in the message.
  const std::string error = parse({"--capture", "d", "--frames", "1,9-3"}).error;
  EXPECT_NE(error.find("'9-3' ends before it starts"), std::string::npos) << error;
}

TEST(CommandLine, RecordingOptionsGoWithTheKindOfCapture) {
  const struct {
    std::vector<std::string> arguments;
    // Only a fragment is compared, so the rest of the wording can change without breaking the
    // test. An empty string has to be handled separately, because find would report it as present
    // in any message.
    std::string error;  // a part of the message; empty: accepted
  } cases[] = {
      {{"--capture", "s.mp4", "--video-size", "1080p"}, ""},
      {{"--capture", "s.webm", "--video-size=2160p", "--quality", "web"}, ""},
      {{"--capture", "s.mkv", "--video-size=2160p", "--quality", "high"}, ""},
      {{"--capture", "s.webm", "--quality", "high"}, "needs an .mp4, .mov or .mkv video"},
      {{"--capture", "s.MKV", "--quality", "lossless", "--video-size", "1440p"}, ""},
      {{"--capture", "s.mov", "--quality", "web"}, ""},
      {{"--capture", "music.wav"}, ""},
      {{"--capture", "music.FLAC", "--start", "finale", "--seconds", "10"}, ""},
      {{"--capture", "s.mp4", "--video-size", "720p"}, "--video-size needs 1080p, 1440p or 2160p"},
      {{"--capture", "s.mp4", "--quality", "best"}, "--quality needs web, high or lossless"},
      {{"--capture", "frames", "--video-size", "1080p"}, "--video-size needs a video"},
      {{"--capture", "s.mp4", "--video-size", "1080p", "--scale", "2"}, "do not go together"},
      {{"--capture", "frames", "--quality", "high"}, "--quality needs a video"},
      {{"--capture", "s.mp4", "--quality", "lossless"}, "needs a .mkv video"},
      {{"--capture", "s.webm", "--quality", "lossless"}, "needs a .mkv video"},
      {{"--capture", "m.wav", "--silent"}, "--silent and a sound-only --capture"},
      {{"--capture", "m.flac", "--scale", "2"}, "--scale and a sound-only --capture"},
      {{"--capture", "m.wav", "--quality", "high"}, "--quality needs a video"},
      {{"--video-size", "1080p"}, "--video-size needs --capture"},
      {{"--quality", "high"}, "--quality needs --capture"},
      {{"--capture", "m.ogg"}, ".wav, .flac"},
  };
  for (const auto& c : cases) {
    const CommandLine line = parse(c.arguments);
    const std::string shown = ::testing::PrintToString(c.arguments);
    if (c.error.empty()) {
      EXPECT_EQ(line.action, CommandLine::Action::play) << shown << ": " << line.error;
    } else {
      EXPECT_EQ(line.action, CommandLine::Action::error) << shown;
      EXPECT_NE(line.error.find(c.error), std::string::npos) << shown << ": " << line.error;
    }
  }
  const Options o = parse({"--capture", "s.mkv", "--video-size", "2160p", "--quality", "lossless"}).options;
  EXPECT_EQ(o.video_size, VideoSize::uhd2160);
  EXPECT_EQ(o.quality, Quality::lossless);
  // Without --quality a video gets web.
  EXPECT_EQ(parse({"--capture", "s.mp4"}).options.quality, Quality::web);
}

TEST(CommandLine, FromAStartPointSecondsAreALength) {
  const struct {
    // Unset and 0.0 are different cases. Without a start, seconds set the last frame by number;
    // with one, even at 0, they set a count of frames.
    std::optional<double> start;  // seconds; unset: no start
    double seconds;
    int32_t fps;
    // In each row one of the two results is -1, meaning that limit is not in use. For 3 s at 60
    // the last frame is 179 without a start, while from a start the length is 180 frames.
    int64_t end;     // capture_end_frame
    // A part of a frame counts as a whole one: 0.001 s at 60 is 0.06 of a frame and gives 1.
    int64_t length;  // capture_length
  } cases[] = {
      {std::nullopt, 3, 60, 179, -1},
      {20.0, 3, 60, -1, 180},
      {20.0, 3, 24, -1, 72},
      {0.0, 0.001, 60, -1, 1},
      {10.0, 0.05, 60, -1, 3},
      {1.0, 2.5, 144, -1, 360},
  };
  for (const auto& c : cases) {
    Options o;
    o.capture = "d";
    o.fps = c.fps;
    o.seconds = c.seconds;
    // Scene -1 marks a start in seconds, as parsing --start 20 would give.
    if (c.start) o.start = StartAt{-1, *c.start};
    EXPECT_EQ(capture_end_frame(o), c.end) << c.seconds;
    EXPECT_EQ(capture_length(o), c.length) << c.seconds;
  }
  // The first frame whose show time n / fps reaches the start point.
  const struct {
    double seconds;
    int32_t fps;
    // Rounded up to a whole frame: 0.001 s at 60 gives frame 1, since frame 0 is shown at time 0,
    // before the start point.
    int64_t frame;
  } starts[] = {
      {20, 60, 1200}, {0, 60, 0}, {0.001, 60, 1}, {10.5, 30, 315}, {0.1, 30, 3},
      {1.0 / 3.0, 60, 20}, {7.0, 144, 1008}, {0.7, 10, 7},
  };
  for (const auto& s : starts) {
    const int64_t n = first_frame_at(s.seconds, s.fps);
    EXPECT_EQ(n, s.frame) << s.seconds << " at " << s.fps;
    // Exactly as the capture clock reads it.
    EXPECT_GE(static_cast<double>(n) / s.fps, s.seconds);
    // Frame 0 has no frame before it. For the others, the frame before must fall short of the
    // start point, which proves that n is the smallest that reaches it.
    if (n > 0) {
      EXPECT_LT(static_cast<double>(n - 1) / s.fps, s.seconds);
    }
  }
}

TEST(CommandLine, KeyNames) {
  EXPECT_EQ(key_code_named("esc"), kKeyEscape);
  EXPECT_EQ(key_code_named("space"), kKeySpace);
  EXPECT_EQ(key_code_named("enter"), kKeyEnter);
  EXPECT_EQ(key_code_named("up"), kKeyUp);
  EXPECT_EQ(key_code_named("right"), kKeyRight);
  EXPECT_EQ(key_code_named("f1"), kKeyF1);
  EXPECT_EQ(key_code_named("7"), '7');
  // A single character stands for itself and keeps its case, unlike the longer names.
  EXPECT_EQ(key_code_named("A"), 'A');
  // Zero means no such key, so it can never be the code of a named one. The function keys begin at
  // f1, which leaves f0 unknown.
  EXPECT_EQ(key_code_named(""), 0);
  EXPECT_EQ(key_code_named("f0"), 0);
  EXPECT_EQ(key_code_named("!"), 0);
}

}  // namespace
}  // namespace vesk
