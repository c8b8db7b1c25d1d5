/*
 * Copies one chosen frame of an offline run to the page's canvas: open sizes the RGBA buffer, and
 * on_frame passes over every frame but that one.
 */
#include "web/frame_display.h"

#include "web/canvas.h"
#include "web/page.h"

namespace vesk {

CanvasFrameDisplay::CanvasFrameDisplay(CaptureClock& clock, int64_t frame)
    : OfflineDisplay(clock, {}, -1), frame_(frame) {}

int32_t CanvasFrameDisplay::open(const char* name, int32_t width, int32_t height) {
  // A refused canvas returns 0 before the base display is opened.
  if (page_open_canvas(width, height) == 0) return 0;
  rgba_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  return OfflineDisplay::open(name, width, height);
}

void CanvasFrameDisplay::on_frame(int64_t n, const uint32_t* pixels) {
  if (n != frame_) return;
  to_rgba(pixels, rgba_.size(), rgba_.data());
  page_show_frame(reinterpret_cast<const uint8_t*>(rgba_.data()), width(), height());
  shown_ = true;
  page_frame_shown(static_cast<int>(n));
}

}  // namespace vesk
