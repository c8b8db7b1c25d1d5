// The video output's feed, the same on every platform, over an encoder
// that lives in the test: every byte of picture and sound reaches it in
// order however little it takes at a time, and each way it can end says
// what the capture says.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "capture/video_output.h"

namespace vesk {
namespace {

constexpr int32_t kWidth = 8, kHeight = 4;
constexpr int kFrames = 5;
constexpr size_t kSamples = 2 * 735;  // a frame's sound at 60 frames a second

// How the encoder behaves, and what it received.
struct Encoder {
  size_t piece = SIZE_MAX;               // the most it takes of a stream at a time
  size_t breaks_after = SIZE_MAX;        // picture bytes after which its pipe breaks
  bool ends_when_broken = false;         // and it ends with it
  unsigned status = 0;                   // its exit status
  std::string says;                      // its last words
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

struct ScratchFolder {
  ScratchFolder() {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path); }
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("vesk-capture-feed-" + std::to_string(getpid()));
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

TEST(CaptureFeed, EveryByteArrivesInOrderHoweverLittleTheEncoderTakes) {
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

TEST(CaptureFeed, AnEncoderThatFailsEndsTheCaptureWithItsWordsAndLeavesNoFile) {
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
