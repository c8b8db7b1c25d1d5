/*
 * Fills one ramp by running sums that are capped after every step, so a channel that reaches 255
 * stays there.
 */
#include "base/palette.h"

namespace vesk {

void build_palette_ramp(PaletteRamps& ramps, int32_t red_step, int32_t green_step,
                        int32_t blue_step, int32_t ramp_number) {
  if (ramp_number < 0 || ramp_number > 2) return;
  const int32_t red_add = red_step & 255;
  const int32_t green_add = green_step & 255;
  const int32_t blue_add = blue_step & 255;
  int32_t red = 0, green = 0, blue = 0;
  PaletteRamp& ramp = ramps[ramp_number];
  for (int32_t i = 0; i < 256; ++i) {
    red += red_add;
    // Green first grows at entry 51: a step of 10 gives 0 at entry 50 and 10 at entry 51.
    if (!(ramp_number == 2 && i <= 50)) green += green_add;
    blue += blue_add;
    if (red > 255) red = 255;
    if (green > 255) green = 255;
    if (blue > 255) blue = 255;
    ramp[i] = static_cast<uint32_t>(red << 16 | green << 8 | blue);
  }
}

}  // namespace vesk
