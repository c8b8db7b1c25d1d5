#pragma once
// The 640 x 480 frame buffer and the primitives that write it.

#include <array>
#include <cstdint>

namespace vesk {

inline constexpr int32_t kScreenWidth = 640;
inline constexpr int32_t kScreenHeight = 480;
inline constexpr int32_t kScreenPixels = kScreenWidth * kScreenHeight;

class FrameBuffer {
 public:
  // Pixels 0x00RRGGBB, row-major: (x, y) is word y * 640 + x.
  alignas(64) std::array<uint32_t, kScreenPixels> pixels{};

  uint32_t* data() { return pixels.data(); }
  const uint32_t* data() const { return pixels.data(); }
  uint32_t at(int32_t x, int32_t y) const { return pixels[y * kScreenWidth + x]; }

  // The only clipping in the show: anything outside columns 1..638 and rows
  // 1..478 is dropped, so the one-pixel border stays black.
  void plot(int32_t x, int32_t y, uint32_t colour) {
    if (static_cast<uint32_t>(x) - 1u < 638u && static_cast<uint32_t>(y) - 1u < 478u) {
      pixels[y * kScreenWidth + x] = colour;
    }
  }

  // plot() at (2x, 2y), (2x + 1, 2y), (2x, 2y + 1), (2x + 1, 2y + 1): how the
  // half-resolution effects show one cell.
  void plot_block(int32_t x, int32_t y, uint32_t colour) {
    plot(2 * x, 2 * y, colour);
    plot(2 * x + 1, 2 * y, colour);
    plot(2 * x, 2 * y + 1, colour);
    plot(2 * x + 1, 2 * y + 1, colour);
  }

  // Every pixel of the drawable area := 0; the border is not touched.
  void clear();

  void fill_rectangle(int32_t x, int32_t y, int32_t width, int32_t height,
                      int32_t red, int32_t green, int32_t blue);

  // Every channel of every pixel lowered by the fade level, floor 0 (fade out).
  void darkening_fade_pass(int32_t fade_level);
  // Every channel of every pixel lowered to at most the fade level (fade in).
  void limiting_fade_pass(int32_t fade_level);
};

// The per-pixel rules of the fade passes, for one word; the passes above give
// the same result for every pixel.
uint32_t darken_pixel(uint32_t pixel, int32_t fade_level);
uint32_t limit_pixel(uint32_t pixel, int32_t fade_level);

}  // namespace vesk
