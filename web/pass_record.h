#pragma once
// The show on the capture clock, recorded pass by pass: how long each pass
// takes (the show's own work, from present to present) and a hash of each
// frame as the canvas takes it; and a hash of the music. The same code runs natively and in the
// browser, so one run of each compares their speed scene by scene, their
// pictures frame by frame and their sound sample by sample.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "base/offline_display.h"

namespace vesk {

struct SceneSample {
  const char* scene;
  int64_t frame;  // in the middle of the scene's hold at 60 passes a second
};

inline constexpr std::array<SceneSample, 9> kSceneSamples = {{
    {"loading", 120}, {"title", 850},  {"bump", 1700},     {"rings", 2500},  {"ball", 3300},
    {"waves", 4100},  {"tunnel", 4900}, {"rotozoom", 5700}, {"finale", 6440},
}};
inline constexpr int64_t kSampleHalfWidth = 60;  // passes on each side of the frame
inline constexpr int32_t kRecordFps = 60;
// Frames 0 to this one are recorded; then the show is asked to stop.
inline constexpr int64_t kLastRecordedFrame = kSceneSamples.back().frame + kSampleHalfWidth;
// Seconds of music hashed: the intro and well into the song.
inline constexpr int32_t kMusicRecordSeconds = 60;

class PassRecord final : public OfflineDisplay {
 public:
  // `turn` (may be null) is called between passes now and then, and its time
  // is not counted: the browser's turn.
  PassRecord(CaptureClock& clock, void (*turn)());

  // The next pass is timed from now: the time since the last one was not the
  // show's.
  void resume() { pass_start_ = std::chrono::steady_clock::now(); }

  // Whether the show reached the last recorded frame.
  bool complete() const;
  // "time SCENE MS" lines: a scene's milliseconds per pass, the mean of the
  // fastest quarter of the passes around its sample frame. The fastest ones
  // are those the machine's other work did not interrupt; the mean sees
  // through the browser's clock, which ticks in tenths of a millisecond.
  // Then "hash FRAME HEX" lines, one per frame.
  std::string report() const;

 protected:
  void on_frame(int64_t n, const uint32_t* pixels) override;

 private:
  using Time = std::chrono::steady_clock::time_point;

  void (*turn_)();
  std::vector<uint32_t> rgba_;
  std::vector<double> pass_ms_;   // by frame
  std::vector<uint64_t> hashes_;  // by frame
  Time pass_start_{};
  Time last_turn_{};
  int64_t last_frame_ = -1;
};

// FNV-1a over the frame's RGBA pixels, a 32-bit word at a time.
uint64_t frame_hash(const uint32_t* rgba, size_t count);

// The module as the music engine renders its first `seconds`, in 32-bit words
// as frame_hash takes them: "music SECONDS HEX", or "music none" when the
// program has no module that loads.
std::string music_record(int32_t seconds);

// The song as the tape plays it from a few points, the loop's join and a
// point past one loop among them, hashed the same way: "tape HEX".
std::string tape_record();

}  // namespace vesk
