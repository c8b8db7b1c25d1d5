#pragma once
// How long the show's passes take, scene by scene: the show on the capture
// clock, every frame converted as the canvas takes it, and the median time of
// the passes around a frame in the middle of each scene. The same code runs
// natively and in the browser, so the two can be compared in one run.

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
inline constexpr int32_t kPassTimesFps = 60;

class PassTimes final : public OfflineDisplay {
 public:
  // `turn` (may be null) is called between passes now and then, and its time
  // is not counted: the browser's turn.
  PassTimes(CaptureClock& clock, void (*turn)());

  // The median milliseconds per pass of each scene, one "scene ms" line each.
  std::string report() const;
  // Whether the show reached the last sample.
  bool complete() const;

 protected:
  void on_frame(int64_t n, const uint32_t* pixels) override;

 private:
  using Time = std::chrono::steady_clock::time_point;

  void (*turn_)();
  std::vector<uint32_t> rgba_;
  std::vector<double> pass_ms_;  // by frame
  Time pass_start_{};
  Time last_turn_{};
  int64_t last_frame_ = -1;
};

}  // namespace vesk
