// The capture's outputs: PNG frames encoded beside the show come out as a
// plain write would make them, in their own files; what counts as an
// earlier capture at a path; a video's feed, the same on every platform,
// over an encoder that lives in the test: every byte of picture and sound
// reaches it in order however little it takes at a time, and each way it
// can end says what the capture says.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/random.h"
#include "capture/capture_display.h"
#include "capture/video_output.h"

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

// A video's feed.

constexpr int32_t kWidth = 8, kHeight = 4;
constexpr int kFrames = 5;
constexpr size_t kSamples = 2 * 735;  // a frame's sound at 60 frames a second

// How the encoder behaves, and what it received.
struct Encoder {
  size_t piece = SIZE_MAX;         // the most it takes of a stream at a time
  size_t breaks_after = SIZE_MAX;  // picture bytes after which its pipe breaks
  bool ends_when_broken = false;   // and it ends with it
  unsigned status = 0;             // its exit status
  std::string says;                // its last words
  bool makes_file = true;
  std::vector<uint8_t> picture, sound;
};

class TestPipes final : public EncoderPipes {
 public:
  TestPipes(Encoder& encoder, std::filesystem::path file) : e_(encoder), file_(std::move(file)) {}

  Taken exchange(const uint8_t* picture, size_t picture_size, const uint8_t* sound,
                 size_t sound_size) override {
    if (e_.picture.size() >= e_.breaks_after && picture_size > 0) {
      if (e_.ends_when_broken) end();
      throw Broken{"ffmpeg stopped taking the picture", "Broken pipe"};
    }
    Taken taken;
    taken.picture = std::min({picture_size, e_.piece, e_.breaks_after - e_.picture.size()});
    taken.sound = std::min(sound_size, e_.piece);
    e_.picture.insert(e_.picture.end(), picture, picture + taken.picture);
    e_.sound.insert(e_.sound.end(), sound, sound + taken.sound);
    taken.idle = taken.picture == 0 && taken.sound == 0;
    return taken;
  }
  void close_streams(bool complete) override {
    if (complete && !ended_) end();
  }
  long read_messages(char* buffer, size_t size) override {
    if (said_ < message_.size()) {
      const size_t n = std::min(size, message_.size() - said_);
      std::memcpy(buffer, message_.data() + said_, n);
      said_ += n;
      return static_cast<long>(n);
    }
    return ended_ ? -1 : 0;
  }
  void wait(int) override {}
  std::optional<Exit> reap() override {
    if (!ended_ || reaped_) return std::nullopt;
    reaped_ = true;
    return Exit{e_.status == 0, "status " + std::to_string(e_.status)};
  }
  bool running() const override { return !reaped_; }
  void kill() override { reaped_ = true; }

 private:
  // Its last words end in no newline, as when a process dies mid-line.
  void end() {
    ended_ = true;
    message_ = e_.says;
    if (e_.makes_file) std::ofstream(file_, std::ios::binary) << "video";
  }

  Encoder& e_;
  std::filesystem::path file_;
  std::string message_;
  size_t said_ = 0;
  bool ended_ = false;
  bool reaped_ = false;
};


struct Fed {
  std::vector<uint8_t> picture, sound;
};

// Frames and sounds that differ everywhere, and the bytes they make.
Fed feed_frames(VideoOutput& output, std::vector<uint32_t>& pixels,
                std::vector<int16_t>& samples) {
  Fed fed;
  for (int n = 0; n < kFrames; ++n) {
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x01020304u * (n + 1) + i;
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(n * 3000 + i);
    output.write(n, pixels.data(), kWidth, kHeight, samples);
    const auto* p = reinterpret_cast<const uint8_t*>(pixels.data());
    const auto* s = reinterpret_cast<const uint8_t*>(samples.data());
    fed.picture.insert(fed.picture.end(), p, p + pixels.size() * sizeof(uint32_t));
    fed.sound.insert(fed.sound.end(), s, s + samples.size() * sizeof(int16_t));
  }
  return fed;
}

EncoderSettings settings_for(const std::filesystem::path& path) {
  EncoderSettings settings;
  settings.path = path;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.timeout = 5.0;
  return settings;
}

EncoderStart start_for(Encoder& encoder) {
  return [&encoder](const EncoderSettings&, const std::filesystem::path& file) {
    return std::make_unique<TestPipes>(encoder, file);
  };
}

TEST(CaptureOutput, AVideoGetsEveryByteInOrderHoweverLittleTheEncoderTakes) {
  for (const size_t piece : {size_t{1}, size_t{7}, size_t{100}, size_t{4096}, SIZE_MAX}) {
    SCOPED_TRACE("taking " + std::to_string(piece) + " bytes at a time");
    ScratchFolder scratch;
    const std::filesystem::path path = scratch.path / "show.mp4";
    Encoder encoder;
    encoder.piece = piece;
    std::vector<uint32_t> pixels(kWidth * kHeight);
    std::vector<int16_t> samples(kSamples);
    Fed fed;
    {
      VideoOutput output(settings_for(path), start_for(encoder));
      fed = feed_frames(output, pixels, samples);
      EXPECT_NO_THROW(output.finish());
    }
    EXPECT_EQ(encoder.picture, fed.picture);
    EXPECT_EQ(encoder.sound, fed.sound);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".part"));
  }
}

TEST(CaptureOutput, AnEncoderThatFailsEndsTheVideoWithItsWordsAndLeavesNoFile) {
  struct Case {
    const char* name;
    Encoder encoder;
    std::string message;  // P: the video's path
  };
  auto encoder = [](unsigned status, std::string says, bool makes_file = true) {
    Encoder e;
    e.status = status;
    e.says = std::move(says);
    e.makes_file = makes_file;
    return e;
  };
  auto breaking = [](bool ends) {
    Encoder e;
    e.breaks_after = 300;  // within the third frame
    e.ends_when_broken = ends;
    e.status = 1;
    e.says = "Error while decoding\nConversion failed!";
    return e;
  };
  const Case cases[] = {
      {"a failed status", encoder(1, "Conversion failed!"),
       "ffmpeg could not complete P (status 1): Conversion failed!"},
      // A file whose end could not be written: status 0, yet an error said.
      {"an error said", encoder(0, "No space left on device"),
       "ffmpeg could not complete P: No space left on device"},
      {"no file", encoder(0, "", false), "ffmpeg ended without making P"},
      {"ended while fed", breaking(true),
       "ffmpeg ended before P was complete (status 1): Conversion failed!"},
      {"a pipe that breaks", breaking(false),
       "ffmpeg stopped taking the picture for P (Broken pipe)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    const std::filesystem::path path = scratch.path / "show.mp4";
    Encoder encoder = c.encoder;
    std::vector<uint32_t> pixels(kWidth * kHeight);
    std::vector<int16_t> samples(kSamples);
    std::string message;
    {
      VideoOutput output(settings_for(path), start_for(encoder));
      try {
        feed_frames(output, pixels, samples);
        output.finish();
      } catch (const CaptureError& error) {
        message = error.what();
      }
      output.abandon();
    }
    std::string expected = c.message;
    expected.replace(expected.find('P'), 1, path.string());
    EXPECT_EQ(message, expected);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".part"));
  }
}

}  // namespace
}  // namespace vesk
