/*
 * Shows frames on the page's canvas and collects its key presses in a ring. open() sizes the
 * buffer that present() converts into, so each frame must hold width times height pixels.
 */
#include "web/canvas_display.h"

#include "web/canvas.h"
#include "web/keys.h"
#include "web/page.h"

namespace vesk {

int32_t CanvasDisplay::open(const char*, int32_t width, int32_t height) {
  if (page_open_canvas(width, height) == 0) return 0;
  width_ = width;
  height_ = height;
  rgba_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  open_ = true;
  return 1;
}

void CanvasDisplay::take_keys() {
  char key[32];
  char code[32];
  int modifiers;
  // Drains all waiting keys; zero is a valid result, a key without modifiers.
  while ((modifiers = page_take_key(key, sizeof key, code, sizeof code)) >= 0) {
    const KeyCode c = key_code_for({key, code, (modifiers & kPageAlt) != 0,
                                    (modifiers & kPageCtrl) != 0, (modifiers & kPageShift) != 0});
    if (c != 0) key_ring_.put(c);
  }
}

int32_t CanvasDisplay::present(const uint32_t* pixels) {
  if (!open_) return 0;
  take_keys();
  to_rgba(pixels, rgba_.size(), rgba_.data());
  page_show_frame(reinterpret_cast<const uint8_t*>(rgba_.data()), width_, height_);
  return 1;
}

void CanvasDisplay::close() {
  if (open_) page_close_canvas();
  open_ = false;
  // Swapping with an empty vector releases the memory, which clear() need not do.
  std::vector<uint32_t>().swap(rgba_);
}

}  // namespace vesk
