/*
 * Times the passes of an offline run and reports a median for each sampled scene. on_frame stores
 * milliseconds by frame number until the last sample's window ends, then asks the show to stop;
 * report reads those slots, so it needs complete() to be true first.
 */
#include "web/pass_times.h"

#include <algorithm>
#include <cstdio>

#include "base/frame_buffer.h"
#include "web/canvas.h"

namespace vesk {

namespace {
constexpr int64_t kLastFrame = kSceneSamples.back().frame + kSampleHalfWidth;
constexpr double kTurnEveryMs = 100.0;

double milliseconds_between(std::chrono::steady_clock::time_point a,
                            std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}
}  // namespace

PassTimes::PassTimes(CaptureClock& clock, void (*turn)())
    : OfflineDisplay(clock, {}, -1),
      turn_(turn),
      rgba_(kScreenPixels),
      pass_ms_(static_cast<size_t>(kLastFrame) + 1, 0.0) {}

void PassTimes::on_frame(int64_t n, const uint32_t* pixels) {
  to_rgba(pixels, rgba_.size(), rgba_.data());
  // Read after to_rgba, so the conversion is part of the pass; the browser's turn is not, because
  // pass_start_ is set after it.
  const Time now = std::chrono::steady_clock::now();
  if (n > 0 && n <= kLastFrame) pass_ms_[static_cast<size_t>(n)] = milliseconds_between(pass_start_, now);
  last_frame_ = n;
  if (n == kLastFrame) request_stop();
  if (turn_ != nullptr && milliseconds_between(last_turn_, now) >= kTurnEveryMs) {
    turn_();
    last_turn_ = std::chrono::steady_clock::now();
  }
  pass_start_ = std::chrono::steady_clock::now();
}

bool PassTimes::complete() const { return last_frame_ >= kLastFrame; }

std::string PassTimes::report() const {
  std::string lines;
  std::vector<double> sample;
  for (const SceneSample& s : kSceneSamples) {
    sample.assign(pass_ms_.begin() + (s.frame - kSampleHalfWidth),
                  pass_ms_.begin() + (s.frame + kSampleHalfWidth + 1));
    // Of 121 values, index 60 is the median; nth_element puts it there without sorting the rest.
    std::nth_element(sample.begin(), sample.begin() + kSampleHalfWidth, sample.end());
    char line[64];
    std::snprintf(line, sizeof line, "%s %.4f\n", s.scene, sample[kSampleHalfWidth]);
    lines += line;
  }
  return lines;
}

}  // namespace vesk
