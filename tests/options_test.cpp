#include "app/options.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

CommandLine parse(std::vector<std::string> arguments) { return parse_command_line(arguments); }

TEST(CommandLine, AcceptsEveryOption) {
  const CommandLine c = parse({"--capture", "out dir", "--scale=3", "--fps", "30", "--frames",
                               "10-20", "--seconds", "2.5", "--press", "5:esc,7:TAB,9:f10,9:q"});
  ASSERT_EQ(c.action, CommandLine::Action::play) << c.error;
  EXPECT_EQ(*c.options.capture, "out dir");
  EXPECT_EQ(c.options.scale, 3);
  EXPECT_EQ(c.options.fps, 30);
  EXPECT_EQ(*c.options.first_frame, 10);
  EXPECT_EQ(*c.options.last_frame, 20);
  EXPECT_EQ(*c.options.seconds, 2.5);
  ASSERT_EQ(c.options.presses.size(), 4u);
  EXPECT_EQ(c.options.presses[0].frame, 5);
  EXPECT_EQ(c.options.presses[0].code, kKeyEscape);
  EXPECT_EQ(c.options.presses[1].code, kKeyTab);
  EXPECT_EQ(c.options.presses[2].code, kKeyF1 + 9);
  EXPECT_EQ(c.options.presses[3].code, 'q');

  EXPECT_EQ(parse({}).action, CommandLine::Action::play);
  EXPECT_FALSE(parse({}).options.silent);
  EXPECT_TRUE(parse({"--silent"}).options.silent);
  EXPECT_TRUE(parse({"--capture", "show.mp4", "--silent"}).options.silent);
  EXPECT_EQ(parse({"--window", "--scale", "2", "--fps", "0"}).options.fps, 0);
  EXPECT_EQ(parse({}).options.format, -1);
  EXPECT_EQ(parse({"--format", "rgb32"}).options.format, 0);
  EXPECT_EQ(parse({"--window", "--format=bgr555"}).options.format, 7);
  EXPECT_EQ(parse({}).options.renderer, RendererChoice::automatic);
  EXPECT_EQ(parse({"--renderer", "gpu"}).options.renderer, RendererChoice::gpu);
  EXPECT_EQ(parse({"--window", "--renderer=surface"}).options.renderer, RendererChoice::surface);
  EXPECT_EQ(parse({"--renderer", "surface", "--renderer", "auto"}).options.renderer,
            RendererChoice::automatic);
  EXPECT_EQ(parse({"--help"}).action, CommandLine::Action::help);
  EXPECT_EQ(parse({"--version"}).action, CommandLine::Action::version);
}

TEST(CommandLine, RejectsBadInputWithOneLine) {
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
      {"--capture", "d", "--frames", "3"},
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
  };
  for (const auto& arguments : bad) {
    const CommandLine c = parse(arguments);
    std::string joined;
    for (const auto& a : arguments) joined += a + " ";
    EXPECT_EQ(c.action, CommandLine::Action::error) << joined;
    EXPECT_FALSE(c.error.empty()) << joined;
    EXPECT_EQ(c.error.find('\n'), std::string::npos) << joined;
  }
}

TEST(CommandLine, CaptureEndFrame) {
  Options o;
  o.capture = "d";
  EXPECT_EQ(capture_end_frame(o), -1);
  o.seconds = 200;
  EXPECT_EQ(capture_end_frame(o), 11999);  // frames 0..11999 are before 200 s
  o.seconds = 0.001;
  EXPECT_EQ(capture_end_frame(o), 0);
  o.seconds = 200;
  o.last_frame = 50;
  EXPECT_EQ(capture_end_frame(o), 50);
  o.fps = 30;
  o.last_frame = 7000;
  EXPECT_EQ(capture_end_frame(o), 5999);
}

TEST(CommandLine, KeyNames) {
  EXPECT_EQ(key_code_named("esc"), kKeyEscape);
  EXPECT_EQ(key_code_named("space"), kKeySpace);
  EXPECT_EQ(key_code_named("enter"), kKeyEnter);
  EXPECT_EQ(key_code_named("up"), kKeyUp);
  EXPECT_EQ(key_code_named("right"), kKeyRight);
  EXPECT_EQ(key_code_named("f1"), kKeyF1);
  EXPECT_EQ(key_code_named("7"), '7');
  EXPECT_EQ(key_code_named("A"), 'A');
  EXPECT_EQ(key_code_named(""), 0);
  EXPECT_EQ(key_code_named("f0"), 0);
  EXPECT_EQ(key_code_named("!"), 0);
}

}  // namespace
}  // namespace vesk
