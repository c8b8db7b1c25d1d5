/*
 * Swaps red and blue and makes each pixel opaque: 0x00112233 becomes 0xFF332211.
 */
#include "web/canvas.h"

namespace vesk {

void to_rgba(const uint32_t* pixels, size_t count, uint32_t* rgba) {
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = pixels[i];
    rgba[i] = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
  }
}

}  // namespace vesk
