#pragma once
// The on-screen display: a few lines of text after each player action, for a
// moment, and a pause mark that stays while paused. Drawn over the window's
// scaled picture, never into the show's frame buffer, so captures and the
// show's own picture are untouched.

#include <array>
#include <chrono>
#include <cstdint>

namespace vesk {

// A box of opaque 0x00RRGGBB pixels at a place on the 640 x 480 picture.
struct OverlayBox {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;  // pixels from one row to the next
  const uint32_t* pixels = nullptr;
};

// The picture of a line of text in the display's own small type: 5 x 7
// glyphs (digits, letters in capitals, " +-./:%"), each font pixel `scale`
// pixels wide and high, from (x, y) in a buffer `pitch` pixels wide. Returns
// the width drawn. Characters it has no glyph for are left as spaces.
int32_t draw_text(uint32_t* pixels, int32_t pitch, int32_t x, int32_t y, const char* text,
                  int32_t scale, uint32_t colour);

class Overlay {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr int32_t kLines = 4;
  static constexpr int32_t kLineLength = 28;
  // How long a message stays.
  static constexpr Clock::duration kShown = std::chrono::milliseconds(1500);

  void set_enabled(bool enabled) { enabled_ = enabled; }
  bool enabled() const { return enabled_; }

  // Shows these lines (empty ones are left out) from `now` for kShown.
  void show(const std::array<const char*, kLines>& lines, Clock::time_point now);
  void set_paused(bool paused);
  // The boxes to draw at `now`, at most two: the message and the pause mark.
  // `changed` says whether they differ from the last call's.
  int32_t boxes(std::array<OverlayBox, 2>& out, Clock::time_point now, bool& changed);
  // Whether anything shows at `now`.
  bool visible(Clock::time_point now) const;
  // When the message goes, for a wait that must wake to take it away.
  Clock::time_point message_until() const { return until_; }

  static constexpr int32_t kMessageWidth = 6 * 2 * kLineLength + 16;
  static constexpr int32_t kMessageHeight = 18 * kLines + 10;
  static constexpr int32_t kMarkSize = 44;

 private:
  bool enabled_ = true;
  bool paused_ = false;
  Clock::time_point until_{};
  int32_t message_width_ = 0;
  int32_t message_height_ = 0;
  int32_t last_count_ = 0;
  bool drawn_changed_ = false;
  std::array<uint32_t, kMessageWidth * kMessageHeight> message_{};
  std::array<uint32_t, kMarkSize * kMarkSize> mark_{};
};

}  // namespace vesk
