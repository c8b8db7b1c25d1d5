// The capture's outputs: PNG frames encoded beside the show come out as a
// plain write would make them, in their own files; what counts as an
// earlier capture at a path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/random.h"
#include "capture/capture_display.h"

namespace vesk {
namespace {

std::vector<char> bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct ScratchFolder {
  ScratchFolder() {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path); }
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("vesk-capture-output-" + std::to_string(getpid()));
};

TEST(CaptureOutput, FramesWrittenBesideTheShowAreThePlainWritesBytes) {
  ScratchFolder scratch;
  const std::filesystem::path folder = scratch.path / "run";
  constexpr int64_t kFrames = 40, kFirst = 3;
  // Each frame different, mostly noise so that every frame takes its time.
  std::vector<std::vector<uint32_t>> pictures(kFrames, std::vector<uint32_t>(640 * 480));
  Random random;
  random.seed_random(77);
  for (auto& picture : pictures) {
    for (size_t i = 0; i < picture.size(); ++i) {
      picture[i] = i % 7 == 0 ? static_cast<uint32_t>(random.random_integer(0, 0xFFFFFF)) : 0x203040u;
    }
  }
  CaptureClock clock(60);
  CaptureSettings settings;
  settings.path = folder;
  settings.scale = 2;
  settings.first_frame = kFirst;
  {
    CaptureDisplay display(clock, settings);
    display.open("Vesk", 640, 480);
    for (const auto& picture : pictures) display.present(picture.data());
    display.finish();
    EXPECT_EQ(display.frames_written(), kFrames - kFirst);
    EXPECT_EQ(display.first_written(), kFirst);
    EXPECT_EQ(display.last_written(), kFrames - 1);
  }
  std::vector<uint8_t> rows;
  for (int64_t n = 0; n < kFrames; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05lld.png", static_cast<long long>(n));
    if (n < kFirst) {
      EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
      continue;
    }
    write_png(scratch.path / "plain.png", pictures[n].data(), 640, 480, 2, rows);
    const std::vector<char> written = bytes_of(folder / name);
    ASSERT_FALSE(written.empty()) << name;
    EXPECT_EQ(written, bytes_of(scratch.path / "plain.png")) << name;
  }
  // No sound track asked for, none written.
  EXPECT_FALSE(std::filesystem::exists(folder / "music.wav"));
}

TEST(CaptureOutput, AFolderThatCannotBeWrittenFailsTheNextFrame) {
  ScratchFolder scratch;
  CaptureClock clock(60);
  CaptureSettings settings;
  settings.path = scratch.path / "run";
  std::vector<uint32_t> picture(640 * 480, 0);
  CaptureDisplay display(clock, settings);
  display.open("Vesk", 640, 480);
  display.present(picture.data());
  // The folder goes away under the capture: a later frame or the end says so.
  // A frame still being written beside the show may land in it while it is
  // removed, so the removal is repeated until the folder is gone.
  std::error_code error;
  for (int tries = 0; tries < 10000 && std::filesystem::exists(settings.path); ++tries) {
    std::filesystem::remove_all(settings.path, error);
  }
  ASSERT_FALSE(std::filesystem::exists(settings.path)) << error.message();
  EXPECT_THROW(
      {
        for (int i = 0; i < 50; ++i) display.present(picture.data());
        display.finish();
      },
      CaptureError);
}

TEST(CaptureOutput, FrameFileNames) {
  for (const char* name : {"frame-00000.png", "frame-12345.png", "frame-123456.png"}) {
    EXPECT_TRUE(is_frame_file_name(name)) << name;
  }
  for (const char* name : {"frame-0000.png", "frame-00000.PNG", "frame-0000a.png", "frame-00000.png~",
                           "xframe-00000.png", "frame-.png", "music.wav"}) {
    EXPECT_FALSE(is_frame_file_name(name)) << name;
  }
}

TEST(CaptureOutput, AnEarlierCaptureIsItsFramesAndMusicOnly) {
  ScratchFolder scratch;
  const std::filesystem::path& root = scratch.path;
  auto touch = [](const std::filesystem::path& p) { std::ofstream(p) << "x"; };
  std::filesystem::create_directories(root / "empty");
  std::filesystem::create_directories(root / "unrelated");
  touch(root / "unrelated" / "notes.txt");
  touch(root / "unrelated" / "frame-1.png");
  std::filesystem::create_directories(root / "earlier" / "frame-00009.png");  // a folder: no frame
  touch(root / "earlier" / "frame-00000.png");
  touch(root / "earlier" / "frame-00001.png");
  touch(root / "earlier" / "music.wav");
  touch(root / "earlier" / "notes.txt");
  touch(root / "old.mp4");
  std::filesystem::create_directories(root / "folder.mkv");
  std::filesystem::create_symlink("/dev/null", root / "device.mp4");

  EXPECT_TRUE(earlier_capture(root / "empty").empty());
  EXPECT_TRUE(earlier_capture(root / "unrelated").empty());
  EXPECT_TRUE(earlier_capture(root / "missing").empty());
  EXPECT_TRUE(earlier_capture(root / "new.mp4").empty());
  EXPECT_TRUE(earlier_capture(root / "device.mp4").empty());
  EXPECT_TRUE(earlier_capture(root / "folder.mkv").empty());
  const std::vector<std::filesystem::path> expected = {
      root / "earlier" / "frame-00000.png", root / "earlier" / "frame-00001.png",
      root / "earlier" / "music.wav"};
  EXPECT_EQ(earlier_capture(root / "earlier"), expected);
  EXPECT_EQ(earlier_capture(root / "old.mp4"), std::vector<std::filesystem::path>{root / "old.mp4"});
}

TEST(CaptureOutput, VideoSiteFramesTakeTheLargestEvenScaleThatFits) {
  const struct {
    VideoSize size;
    int32_t width, height, scale;
  } cases[] = {
      {VideoSize::hd1080, 1920, 1080, 2},   // 3 would not fit 1080 rows
      {VideoSize::qhd1440, 2560, 1440, 2},  // 3 fits, but is odd
      {VideoSize::uhd2160, 3840, 2160, 4},
  };
  for (const auto& c : cases) {
    const FrameSize frame = video_frame(c.size);
    EXPECT_EQ(frame.width, c.width);
    EXPECT_EQ(frame.height, c.height);
    EXPECT_EQ(even_fit_scale(frame, 640, 480), c.scale) << c.width;
  }
  EXPECT_EQ(video_frame(VideoSize::scaled).width, 0);
}

}  // namespace
}  // namespace vesk
