#include "web/frame_display.h"

#include <chrono>

#include "web/canvas.h"
#include "web/page.h"

namespace vesk {

namespace {
constexpr double kTurnEveryMs = 100.0;

double now_ms() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

CanvasFrameDisplay::CanvasFrameDisplay(CaptureClock& clock, int64_t frame)
    : OfflineDisplay(clock, {}, -1), frame_(frame) {}

int32_t CanvasFrameDisplay::open(const char* name, int32_t width, int32_t height) {
  if (page_open_canvas(width, height) == 0) return 0;
  rgba_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  last_turn_ = now_ms();
  return OfflineDisplay::open(name, width, height);
}

void CanvasFrameDisplay::on_frame(int64_t n, const uint32_t* pixels) {
  if (n == frame_) {
    to_rgba(pixels, rgba_.size(), rgba_.data());
    page_show_frame(reinterpret_cast<const uint8_t*>(rgba_.data()), width(), height());
    shown_ = true;
    page_frame_shown(static_cast<int>(n));
    // The frames after it are computed until the show accepts the end, and
    // never shown.
    request_stop();
  }
  if (now_ms() - last_turn_ >= kTurnEveryMs) {
    browser_turn();
    last_turn_ = now_ms();
  }
}

}  // namespace vesk
