#pragma once
// Glyphs for tests, until a font sheet is at hand: each capital's pixels name
// its cell, row and column, and a few pixels per row are 0 (transparent).

#include <cstdint>

#include "base/images.h"

namespace vesk::testing {

inline uint32_t synthetic_glyph(int32_t c, int32_t px, int32_t py) {
  if (c < 33 || c > 58 || (px + py) % 7 == 0) return 0;
  return (static_cast<uint32_t>(c) << 16) | (static_cast<uint32_t>(py) << 8) |
         static_cast<uint32_t>(px);
}

// Fills the font store, indexed [px][py][c], with the glyphs above.
inline void fill_synthetic_font(Images& images) {
  for (int32_t px = 0; px < 32; ++px) {
    for (int32_t py = 0; py < 32; ++py) {
      for (int32_t c = 0; c < 64; ++c) {
        images.font[(px * 32 + py) * 64 + c] = synthetic_glyph(c, px, py);
      }
    }
  }
}

}  // namespace vesk::testing
