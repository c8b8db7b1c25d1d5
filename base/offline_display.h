#pragma once
// Running the show without a person watching: a clock that advances only with
// the frames, and a display that counts them, feeds scheduled keys in and
// hands each frame to whoever wants it.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/clock.h"
#include "base/display.h"

namespace vesk {

// After k presents every reading is k / fps seconds, until the next present.
class CaptureClock final : public Clock {
 public:
  explicit CaptureClock(int32_t fps) : fps_(fps) {}
  double seconds() override {
    return static_cast<double>(presents_) / static_cast<double>(fps_);
  }
  void count_present() { ++presents_; }
  // After a seek: the presents the show has made by now.
  void set_presents(int64_t presents) { presents_ = presents; }
  int64_t presents() const { return presents_; }
  int32_t fps() const { return fps_; }

 private:
  int32_t fps_;
  int64_t presents_ = 0;
};

// A key that arrives during the present of a given frame.
struct ScheduledKey {
  int64_t frame = 0;
  KeyCode code = 0;
};

// Thrown out of present() once the last wanted frame has been handed over;
// whoever started the show catches it and shuts the show down.
struct CaptureComplete {};

class OfflineDisplay : public Display {
 public:
  // last_frame < 0: run until the show ends by itself.
  OfflineDisplay(CaptureClock& clock, std::vector<ScheduledKey> keys, int64_t last_frame);

  int32_t open(const char* name, int32_t width, int32_t height) override;
  int32_t present(const uint32_t* pixels) override;
  void close() override;

  // The run ends after this frame too (or after an earlier one already set).
  void end_after(int64_t frame) {
    last_frame_ = last_frame_ < 0 ? frame : std::min(last_frame_, frame);
  }
  // A stop request arrives during the present of this frame.
  void request_stop_at(int64_t frame) { stop_frame_ = frame; }
  // Escape arrives, as if pressed, during the first present where `ending`
  // holds: a run without an end of its own ends as a viewer would end it.
  void press_escape_once(std::function<bool()> ending) { ending_ = std::move(ending); }

  bool is_open() const { return open_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int64_t frames() const { return clock_.presents(); }

 protected:
  // Frame n (0, 1, 2, ...) as the show handed it over.
  virtual void on_frame(int64_t n, const uint32_t* pixels) { (void)n; (void)pixels; }

 private:
  CaptureClock& clock_;
  std::vector<ScheduledKey> keys_;  // sorted by frame
  size_t next_key_ = 0;
  int64_t last_frame_;
  int64_t stop_frame_ = -1;
  std::function<bool()> ending_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool open_ = false;
};

}  // namespace vesk
