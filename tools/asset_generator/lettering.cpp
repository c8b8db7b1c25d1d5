// Bevelled letters, the font sheet of the credits and the loading screen's logo.
#include "lettering.h"

#include <cmath>

#include "pictures.h"

namespace painter {

// Height follows a parabola: steepest at the outline and level where the distance reaches width,
// so the bevel joins the flat top without a crease. With width 2.2, a distance of 1.1 gives t =
// 0.5 and height 1.65. Width must be above zero.
Bevel bevel(const Field& distance, double width) {
  Bevel b;
  b.height = Field(distance.width, distance.height);
  for (size_t i = 0; i < distance.cells.size(); ++i) {
    const double t = clamp01(distance.cells[i] / width);
    b.height.cells[i] = width * (1 - (1 - t) * (1 - t));
  }
  slope(b.height, false, b.gx, b.gy);
  return b;
}

Colour chrome(const Chrome& look, double v, double gx, double gy) {
  // The surface normal is (-gx, -gy, 1) divided by its length; the 1 keeps len from being zero on
  // flat parts.
  const double len = std::sqrt(gx * gx + gy * gy + 1);
  const double ny = -gy / len;
  const double nx = -gx / len;
  // An upper bevel rises downwards, so gy is positive and the lookup moves towards the sky's top;
  // a lower bevel moves it towards the ground. A slope of 1 shifts r by about 0.32.
  const double r = v + 0.45 * ny;
  // A soft step keeps the horizon line from breaking into stairs.
  const double ground = smoothstep(look.horizon - 0.015, look.horizon + 0.015, r);
  // The clamp comes before the power because r can be negative, and a negative base with exponent
  // 1.6 gives NaN.
  const Colour sky = mix(look.sky_top, look.sky_horizon, std::pow(clamp01(r / look.horizon), 1.6));
  const Colour earth = mix(look.ground_horizon, look.ground_bottom,
                           clamp01((r - look.horizon) / (1 - look.horizon)));
  return mix(sky, earth, ground) * (1.0 - 0.18 * nx);
}

// Cosine between the normal and the half vector of light and viewer, raised to power. The viewer
// looks straight down, hence lz + 1. Flat metal gives about 0.91, which falls to 0.07 at power 30,
// so only slopes facing the light sparkle.
double glint(double gx, double gy, double power) {
  const double len = std::sqrt(gx * gx + gy * gy + 1);
  const double lx = -0.5, ly = -0.55, lz = 0.67;
  const double hz = lz + 1, hl = std::sqrt(lx * lx + ly * ly + hz * hz);
  return std::pow(std::max(0.0, (-gx * lx - gy * ly + hz) / (len * hl)), power);
}

namespace {

constexpr int kCell = 32;
constexpr int kFine = 4;

}  // namespace

IndexedImage paint_font_sheet(const Typeface& face) {
  // Capitals in warm gold over a dark rim, lit from the upper left: they read
  // on the black band and on the pink floor alike.
  const int size = 8 * kCell;
  Canvas canvas(size, size);
  Grid<int> preset(size, size, 0);  // 0: black, the transparent colour of the show
  const double cap = 24.5;          // cap height in pixels
  const double em = cap / 0.729 * kFine;
  for (char32_t letter = U'A'; letter <= U'Z'; ++letter) {
    // The sheet has 8 x 8 cells starting at character code 32: A is 65, so cell 33, column 1 of
    // row 4.
    const int cell = static_cast<int>(letter) - 32;
    const int cell_x = (cell % 8) * kCell, cell_y = (cell / 8) * kCell;
    int baseline = 0;
    Field ink = face.render(std::u32string(1, letter), em, 0, 0, 1.0, false, 0, &baseline);
    // Wide letters are narrowed to keep a rim's room on both sides.
    const double widest = (kCell - 5.0) * kFine;
    if (ink.width > widest) {
      // Rendering again also refreshes baseline, which must belong to the ink that is pasted. A
      // letter 120 fine pixels wide gets the ratio 108 / 120 = 0.9.
      ink = face.render(std::u32string(1, letter), em, 0, 0, widest / ink.width, false, 0, &baseline);
    }
    Field cover(kCell * kFine, kCell * kFine);
    // Each baseline lands on fine row 110, so the letters line up whatever their height.
    const int top = static_cast<int>(std::lround(27.5 * kFine)) - baseline;
    paste_max(cover, ink, (cover.width - ink.width) / 2, top);
    const Field distance = downsample(signed_distance(cover), kFine);
    const Bevel b = bevel(distance, 2.2);
    for (int y = 0; y < kCell; ++y) {
      for (int x = 0; x < kCell; ++x) {
        const double d = distance.at(x, y);
        // Skipped pixels keep preset 0 and stay transparent.
        if (d < -1.6) continue;
        const double v = (y - (27.5 - cap)) / cap;
        // The slope shifts the ramp: upper bevels turn paler, lower ones darker.
        Colour fill = gradient({{0.0, hex(0xFFF6C8)}, {0.45, hex(0xFFC830)}, {0.75, hex(0xF07810)}, {1.0, hex(0xB03A08)}},
                               clamp01(v + 0.25 * (-b.gy.at(x, y))));
        fill = fill * (0.75 + 0.35 * glint(b.gx.at(x, y), b.gy.at(x, y), 1)) +
               Colour{1, 1, 1} * (0.5 * glint(b.gx.at(x, y), b.gy.at(x, y), 30));
        const Colour rim = hex(0x3A0A48);
        // Inside the rim the fill; the rim's outer edge fades to black.
        Colour c = mix(rim, fill, smoothstep(0.0, 0.8, d));
        c = c * smoothstep(-1.6, -1.0, d);
        canvas.at(cell_x + x, cell_y + y) = c;
        preset.at(cell_x + x, cell_y + y) = -1;
      }
    }
  }
  // Entry 0 is reserved for the background. Without avoid_black, a rim pixel faded almost to black
  // could get a second black entry.
  return quantise(canvas, {.colours = 256, .fixed = {0x000000}, .preset = &preset, .dither = 0, .avoid_black = true});
}

IndexedImage paint_logo(const Typeface& face) {
  constexpr int kWidth = 571, kHeight = 107;
  Field cover(kWidth * kFine, kHeight * kFine);
  int baseline = 0;
  const Field name = face.render(U"VESK", 100 * kFine, 26 * kFine, 0, 1.45, false, 0, &baseline);
  const int name_left = (cover.width - name.width) / 2;
  const int name_top = 5 * kFine;
  paste_max(cover, name, name_left, name_top);
  const Field distance = downsample(signed_distance(cover), kFine);
  const Bevel b = bevel(distance, 5.0);
  // Back in output pixels, so that v runs from 0 to 1 over the name's own height.
  const double top = name_top / double(kFine), bottom = (name_top + name.height) / double(kFine);

  // The caption: small, hinted, under the name at its right end.
  Field caption_cover(kWidth, kHeight);
  // Rendered at final size, unlike the name, so it skips the shrinking and its coverage is used
  // directly.
  const Field caption = face.render(U"a software-rendered show", 12, 0.6, 0, 1.0, true);
  const int caption_right = (name_left + name.width) / kFine;
  paste_max(caption_cover, caption, caption_right - caption.width, kHeight - caption.height - 3);

  Canvas canvas(kWidth, kHeight);
  Grid<int> preset(kWidth, kHeight, 0);
  const Chrome look{hex(0x0A2A6A), hex(0xE8FCFF), hex(0x102040), hex(0x30D0E0), 0.56};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double d = distance.at(x, y);
      Colour c;
      bool ink = false;
      if (d > -2.0) {
        const double gx = b.gx.at(x, y), gy = b.gy.at(x, y);
        Colour metal = chrome(look, (y - top) / (bottom - top), gx, gy) + Colour{1, 1, 1} * (0.7 * glint(gx, gy, 40));
        c = mix(hex(0x062030), metal, smoothstep(-0.3, 0.5, d)) * smoothstep(-2.0, -1.2, d);
        ink = true;
      }
      const double k = caption_cover.at(x, y);
      if (k > 0) {
        // Coverage k blends the caption over whatever is there, black or metal. Brightness falls
        // from 1.0 at row 90 to 0.8 at row 104.
        c = mix(c, Colour{0.0, 0.75, 0.75} * (0.8 + 0.2 * (1 - (y - 90) / 14.0)), k);
        ink = true;
      }
      canvas.at(x, y) = c;
      if (ink) preset.at(x, y) = -1;
    }
  }
  return quantise(canvas, {.colours = 256, .fixed = {0x000000}, .preset = &preset, .dither = 0, .avoid_black = true});
}

}  // namespace painter
