// A capture's sound track: the music rendered offline in step with the
// frames, into music.wav beside the pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "base/resources.h"
#include "capture/capture_display.h"
#include "capture/offline_music.h"

namespace vesk {
namespace {

uint32_t le32(const std::vector<char>& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}

TEST(CaptureSound, MusicWavIsSilentBeforeTheStartAndFollowsEachVolumeFromItsFrame) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("vesk-capture-sound-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  constexpr int32_t kFps = 60;
  constexpr int64_t kFirst = 20, kFrames = 200, kStart = 50;
  // What the passes presenting these frames ask of the music.
  const std::map<int64_t, int32_t> volumes = {{90, 60}, {91, 59}, {130, 0}, {150, 100}, {170, 33}};

  CaptureClock clock(kFps);
  OfflineMusic music(clock, find_resource(kMusicResource));
  ASSERT_EQ(music.prepare(), MusicFailure::none);
  CaptureSettings settings;
  settings.path = folder;
  settings.first_frame = kFirst;
  settings.sound = &music;
  {
    CaptureDisplay display(clock, settings);
    display.open("Vesk", 640, 480);
    std::vector<uint32_t> picture(640 * 480, 0);
    for (int64_t n = 0; n < kFrames; ++n) {
      if (n == kStart) music.start();
      if (auto v = volumes.find(n); v != volumes.end()) music.set_volume(v->second);
      display.present(picture.data());
    }
    music.stop_and_free();
    display.finish();
  }

  std::ifstream in(folder / "music.wav", std::ios::binary);
  const std::vector<char> wav((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove_all(folder);
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.data(), 4), "RIFF");
  EXPECT_EQ(std::string(wav.data() + 8, 8), "WAVEfmt ");
  EXPECT_EQ(le32(wav, 24), 44100u);
  EXPECT_EQ(le32(wav, 28), 44100u * 4);
  // The written frames' sound exactly: 735 samples a frame at 60 frames a second.
  const uint32_t data_bytes = le32(wav, 40);
  EXPECT_EQ(data_bytes, static_cast<uint32_t>((kFrames - kFirst) * 735 * 4));
  ASSERT_EQ(wav.size(), 44u + data_bytes);
  EXPECT_EQ(le32(wav, 4), 36 + data_bytes);
  std::vector<int16_t> sound(data_bytes / 2);
  std::memcpy(sound.data(), wav.data() + 44, data_bytes);

  // The same module heard from its beginning at full volume.
  CaptureClock reference_clock(kFps);
  OfflineMusic reference(reference_clock, find_resource(kMusicResource));
  ASSERT_EQ(reference.prepare(), MusicFailure::none);
  reference.start();
  std::vector<int16_t> full;
  reference.render_until((kFrames - kStart) * 735, full);

  int64_t mismatches = 0, loud = 0;
  for (size_t i = 0; i < sound.size(); ++i) {
    const int64_t t = frame_start_sample(kFirst, kFps) + static_cast<int64_t>(i / 2);
    if (t < frame_start_sample(kStart, kFps)) {
      if (sound[i] != 0) ++mismatches;
      continue;
    }
    int32_t volume = 100;
    for (const auto& [frame, v] : volumes) {
      if (frame_start_sample(frame, kFps) <= t) volume = v;
    }
    const size_t r = static_cast<size_t>(t - frame_start_sample(kStart, kFps)) * 2 + i % 2;
    const double expected = full[r] * (volume / 100.0);
    if (std::fabs(sound[i] - expected) > 1.5) ++mismatches;
    if (std::fabs(expected) > 200) ++loud;
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(loud, 10000) << "too little music to tell the volumes apart";
}

}  // namespace
}  // namespace vesk
