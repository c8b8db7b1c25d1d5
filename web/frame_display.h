#pragma once
// A ?frame=N run: the show on the capture clock, put at frame N by a seek;
// the frame presented there is left on the canvas.

#include <cstdint>
#include <vector>

#include "base/offline_display.h"

namespace vesk {

class CanvasFrameDisplay final : public OfflineDisplay {
 public:
  CanvasFrameDisplay(CaptureClock& clock, int64_t frame);

  int32_t open(const char* name, int32_t width, int32_t height) override;
  bool frame_shown() const { return shown_; }

 protected:
  void on_frame(int64_t n, const uint32_t* pixels) override;

 private:
  int64_t frame_;
  std::vector<uint32_t> rgba_;
  bool shown_ = false;
};

}  // namespace vesk
