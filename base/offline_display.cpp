/*
 * Each present delivers the keys and stop request due at the current count, hands the frame on and
 * only then advances the clock, so everything within one present sees the same frame number.
 */
#include "base/offline_display.h"

#include <algorithm>

namespace vesk {

OfflineDisplay::OfflineDisplay(CaptureClock& clock, std::vector<ScheduledKey> keys,
                               int64_t last_frame)
    : clock_(clock), keys_(std::move(keys)), last_frame_(last_frame) {
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const ScheduledKey& a, const ScheduledKey& b) { return a.frame < b.frame; });
}

int32_t OfflineDisplay::open(const char*, int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
  open_ = true;
  return 1;
}

int32_t OfflineDisplay::present(const uint32_t* pixels) {
  const int64_t n = clock_.presents();
  // Keys dated before n are dropped unsent: if the clock is set from 5 to 9, a key for frame 7 is
  // skipped.
  while (next_key_ < keys_.size() && keys_[next_key_].frame <= n) {
    if (keys_[next_key_].frame == n) key_ring_.put(keys_[next_key_].code);
    ++next_key_;
  }
  if (n == stop_frame_) request_stop();
  if (ending_ && ending_()) {
    ending_ = nullptr;
    key_ring_.put(kKeyEscape);
  }
  on_frame(n, pixels);
  clock_.count_present();
  if (last_frame_ >= 0 && n >= last_frame_) throw CaptureComplete{};
  return 1;
}

void OfflineDisplay::close() { open_ = false; }

}  // namespace vesk
