// A capture's sound track: the music rendered offline in step with the
// frames, into music.wav beside the pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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

// The sound track a capture makes of frames [from, from + count) when the
// music starts in the pass presenting frame `start`, with the volumes set in
// the passes presenting the frames given.
std::vector<int16_t> straight_track(int32_t fps, int64_t start, int64_t from, int64_t count,
                                    const std::map<int64_t, int32_t>& volumes) {
  CaptureClock clock(fps);
  OfflineMusic music(clock, find_resource(kMusicResource));
  if (music.prepare() != MusicFailure::none) return {};
  std::vector<int16_t> sound, kept;
  for (int64_t n = 0; n < from + count; ++n) {
    if (n == start) music.start();
    if (auto v = volumes.find(n); v != volumes.end()) music.set_volume(v->second);
    sound.clear();
    music.render_until(frame_start_sample(n + 1, fps), sound);
    if (n >= from) kept.insert(kept.end(), sound.begin(), sound.end());
    clock.count_present();
  }
  return kept;
}

TEST(CaptureSound, MusicStartedFromAnyPointIsTheSoundTrackOfTheRunThatPlayedItAllAlong) {
  // As a seek does it: the clock jumps to frame `at` unheard, the volume the
  // run has there is set, and the music starts from where that run's is.
  constexpr int64_t kStart = 300;  // where the straight run starts the music
  constexpr int64_t kHeard = 40;   // frames compared after each start
  const struct {
    const char* name;
    int32_t fps;
    double music_seconds;  // where the straight run's music is at the jump
    int32_t volume;
    int64_t played_before;  // frames this run played before the jump, from kStart
    bool stopped;           // and then stopped, for as many frames again
  } cases[] = {
      {"the start", 60, 0.0, 100, 0, false},
      {"mid-pattern", 60, 40.05, 100, 0, false},
      {"just after the loop point", 60, 138.3, 71, 0, false},
      {"past one loop, while playing", 60, 263.0, 100, 120, false},
      {"mid-pattern at 144", 144, 40.05, 100, 30, false},
      {"just after the loop point at 144, after a stop", 144, 138.3, 100, 30, true},
      {"mid-pattern at 30", 30, 47.2, 12, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t at = kStart + std::llround(c.music_seconds * c.fps);
    const std::vector<int16_t> expected = straight_track(c.fps, kStart, at, kHeard, {{at, c.volume}});
    ASSERT_FALSE(expected.empty());

    CaptureClock clock(c.fps);
    OfflineMusic music(clock, find_resource(kMusicResource));
    ASSERT_EQ(music.prepare(), MusicFailure::none);
    std::vector<int16_t> sound, heard;
    for (int64_t n = 0; n < kStart; ++n) clock.count_present();
    if (c.played_before > 0) music.start_from(1.5);
    for (int64_t n = 0; n < c.played_before; ++n) {
      music.render_until(frame_start_sample(clock.presents() + 1, c.fps), sound);
      clock.count_present();
    }
    if (c.stopped) {
      music.stop();
      std::vector<int16_t> silence;
      for (int64_t n = 0; n < c.played_before; ++n) {
        music.render_until(frame_start_sample(clock.presents() + 1, c.fps), silence);
        clock.count_present();
      }
      EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [](int16_t v) { return v == 0; }));
      EXPECT_FALSE(silence.empty());
    }
    while (clock.presents() < at) clock.count_present();
    music.set_volume(c.volume);
    music.start_from(static_cast<double>(at - kStart) / c.fps);
    for (int64_t n = at; n < at + kHeard; ++n) {
      sound.clear();
      music.render_until(frame_start_sample(n + 1, c.fps), sound);
      heard.insert(heard.end(), sound.begin(), sound.end());
      clock.count_present();
    }
    ASSERT_EQ(heard.size(), expected.size());
    int64_t differing = 0, first = -1;
    for (size_t i = 0; i < heard.size(); ++i) {
      if (heard[i] != expected[i]) {
        if (first < 0) first = static_cast<int64_t>(i);
        ++differing;
      }
    }
    EXPECT_EQ(differing, 0) << "first at sample " << first;
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](int16_t v) { return v != 0; }));
  }
}

}  // namespace
}  // namespace vesk
