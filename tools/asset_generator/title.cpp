// The title: the name in chrome over a neon plain at dusk. Columns, their
// reflections and the grid's converging lines give the picture the upright
// detail that its reveal, which streaks the lowest row downwards, shows off.
#include <cmath>

#include "lettering.h"
#include "noise.h"
#include "pictures.h"

namespace painter {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFine = 2;          // samples per pixel along each axis
constexpr double kHorizon = 318;  // screen row of the horizon
constexpr double kFocal = 420;    // pixels per unit at depth 1
constexpr double kEye = 1.0;      // eye height above the plain
constexpr double kSunX = 320, kSunY = 268, kSunRadius = 100;

Colour sky(double y) {
  return gradient({{0.0, hex(0x07031E)},
                   {0.35, hex(0x23084A)},
                   {0.62, hex(0x6A1468)},
                   {0.82, hex(0xD0386E)},
                   {0.94, hex(0xFF7A50)},
                   {1.0, hex(0xFFB870)}},
                  y / kHorizon);
}

double stars(double x, double y) {
  const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  const uint32_t h = hash(ix, iy, 5);
  if ((h & 1023) > 5) return 0;
  const double brightness = ((h >> 10) & 255) / 255.0;
  return brightness * (1 - smoothstep(60, 230, y));
}

double far_ridge(double x) {
  return kHorizon - 18 - 30 * (0.5 + 0.5 * fractal_noise(x / 90, 0.5, 64, 4, 17)) -
         38 * smoothstep(120, 320, std::fabs(x - 320));
}

double near_ridge(double x) {
  const double side = smoothstep(140, 330, std::fabs(x - 320));
  return kHorizon - 4 - (16 + 70 * side) * (0.55 + 0.45 * (0.5 + 0.5 * fractal_noise(x / 55, 3.5, 64, 5, 29)));
}

// Everything above the horizon, as far as the eye can see: sky, stars, sun,
// two mountain ranges. The plain mirrors it.
Colour backdrop(double x, double y) {
  Colour c = sky(y) + Colour{1, 0.9, 1} * stars(x, y);
  const double dx = x - kSunX, dy = y - kSunY;
  const double r = std::sqrt(dx * dx + dy * dy);
  // The sun, cut into bands towards its foot, in its own glow.
  const double band_phase = (y - (kSunY - 30)) / 12.0;
  const double band_width = clamp01((y - (kSunY - 30)) / 60.0) * 0.7;
  const double in_band = y > kSunY - 30 ? smoothstep(band_width - 0.06, band_width + 0.06,
                                                     std::fabs(band_phase - std::floor(band_phase) - 0.5) * 2)
                                        : 1.0;
  const double disc = (1 - smoothstep(kSunRadius - 0.8, kSunRadius + 0.8, r)) * in_band;
  const Colour sun = gradient({{0.0, hex(0xFFF8B0)}, {0.45, hex(0xFFC040)}, {0.8, hex(0xFF5A5A)}, {1.0, hex(0xFF2A8A)}},
                              (y - (kSunY - kSunRadius)) / (1.6 * kSunRadius));
  c = c + hex(0xFF4A8A) * (0.55 * std::exp(-std::max(0.0, r - kSunRadius) / 55.0));
  c = mix(c, sun, disc);
  // Far mountains, hazy with the sun's light on their crests.
  const double far = far_ridge(x);
  if (y > far - 1) {
    const double cover = smoothstep(far - 0.6, far + 0.6, y);
    const double depth = clamp01((y - far) / 40.0);
    Colour rock = mix(hex(0x8A3A8A), hex(0x3A1656), depth);
    rock = rock + hex(0xFF8A9A) * (0.5 * (1 - smoothstep(0, 3, y - far)));
    c = mix(c, rock, cover);
  }
  const double near = near_ridge(x);
  if (y > near - 1) {
    const double cover = smoothstep(near - 0.6, near + 0.6, y);
    Colour rock = mix(hex(0x2A0E40), hex(0x12061E), clamp01((y - near) / 50.0));
    rock = rock + hex(0xFF6AD0) * (0.6 * (1 - smoothstep(0, 2.2, y - near)));
    c = mix(c, rock, cover);
  }
  return c;
}

struct Column {
  double x, z;
};

// Columns along both sides of an avenue, nearest last.
std::vector<Column> columns() {
  std::vector<Column> out;
  for (int k = 9; k >= 1; --k) {
    const double z = 3.2 + k * 2.6;
    out.push_back({-2.6, z});
    out.push_back({2.6, z});
  }
  return out;
}

constexpr double kColumnWidth = 0.42;
constexpr double kColumnHeight = 3.4;

// A column's colour at a screen point, if the point is on it.
bool column_at(const Column& col, double x, double y, Colour& out, bool mirrored) {
  const double scale = kFocal / col.z;
  const double centre = 320 + col.x * scale;
  const double half = kColumnWidth / 2 * scale;
  const double foot = kHorizon + kEye * scale;
  const double top = kHorizon - (kColumnHeight - kEye) * scale;
  const double yy = mirrored ? 2 * foot - y : y;
  if (std::fabs(x - centre) > half || yy < top || yy > foot) return false;
  // Round shafts lit from behind: dark bodies with a neon rim on the side
  // that faces the avenue and the sun.
  const double u = (x - centre) / half;  // -1..1 across the shaft
  const double inner = col.x < 0 ? u : -u;
  const double v = (yy - top) / (foot - top);
  Colour body = mix(hex(0x2C1050), hex(0x0C0418), 0.3 + 0.7 * v);
  body = body * (0.75 + 0.25 * std::sqrt(std::max(0.0, 1 - u * u)));
  const double rim = std::pow(smoothstep(0.45, 1.0, inner), 3);
  body = body + hex(0x40E8FF) * (0.9 * rim * (1 - 0.5 * v));
  // A glowing band near the capital and the plinth.
  const double ring = (1 - smoothstep(0.0, 0.012, std::fabs(v - 0.06))) + (1 - smoothstep(0.0, 0.01, std::fabs(v - 0.93)));
  body = body + hex(0xFF48C8) * (0.8 * ring);
  // Haze: far columns sink into the dusk.
  const double haze = smoothstep(6, 30, col.z);
  body = mix(body, mix(hex(0x6A1A70), hex(0xB03070), 0.5), 0.75 * haze);
  out = body;
  return true;
}

Colour plain(double x, double y) {
  const double below = y - kHorizon;
  const double z = kEye * kFocal / below;
  const double wx = (x - 320) * z / kFocal;
  // The mirror image, broken up by ripples that run across the view.
  const double ripple = 2.2 * fractal_noise(x / 140, z * 1.3, 64, 3, 47) * std::min(1.0, 40.0 / below);
  Colour mirror = backdrop(x + ripple, kHorizon - below);
  const double fresnel = 0.3 + 0.55 * std::exp(-below / 60.0);
  Colour c = hex(0x0A0418) * (1 - fresnel) + mirror * fresnel * 0.85;
  // The grid: lines one unit apart, about a pixel wide at every depth.
  const double pixel_x = z / kFocal;
  const double pixel_z = z * z / (kEye * kFocal);
  const double gx = std::fabs(wx - std::round(wx)) / pixel_x;
  const double gz = std::fabs(z - std::round(z)) / pixel_z;
  double line = std::exp(-gx * gx / 0.8) + std::exp(-gz * gz / 0.8);
  line += 0.25 * (std::exp(-gx / 3.0) + std::exp(-gz / 3.0));
  const double fade = smoothstep(2, 40, below);
  c = c + hex(0xFF38C0) * (std::min(line, 1.4) * fade * 0.85);
  return c;
}

}  // namespace

IndexedImage paint_title(const Typeface& face) {
  // The name: wide chrome capitals across the upper half.
  Field cover(kWidth * kFine * 2, kHeight * kFine * 2);
  int baseline = 0;
  const Field name = face.render(U"VESK", 150 * kFine * 2, 12 * kFine * 2, 0, 1.12, false, 0, &baseline);
  const int name_left = (cover.width - name.width) / 2;
  const int name_top = 58 * kFine * 2;
  paste_max(cover, name, name_left, name_top);
  const Field distance = downsample(signed_distance(cover), 2);  // at the fine size now
  Field fine_distance = distance;
  for (double& d : fine_distance.cells) d /= kFine;  // in screen pixels
  const Bevel b = bevel(fine_distance, 9.0);
  const double top = name_top / 2.0 / kFine, bottom = (name_top + name.height) / 2.0 / kFine;
  // Its shadow on the scene behind: the shape, moved and blurred.
  Field shadow(fine_distance.width, fine_distance.height);
  for (size_t i = 0; i < shadow.cells.size(); ++i) shadow.cells[i] = smoothstep(-1, 1, fine_distance.cells[i]);
  shadow = blur(shadow, 7 * kFine, false);

  const std::vector<Column> cols = columns();
  const Chrome look{hex(0x1A2A8A), hex(0xFFF4FF), hex(0x2A0624), hex(0xFF9A4A), 0.52};
  Canvas fine(kWidth * kFine, kHeight * kFine);
  for (int j = 0; j < fine.height; ++j) {
    for (int i = 0; i < fine.width; ++i) {
      const double x = (i + 0.5) / kFine, y = (j + 0.5) / kFine;
      Colour c = y < kHorizon ? backdrop(x, y) : plain(x, y);
      Colour col;
      for (const Column& k : cols) {
        if (column_at(k, x, y, col, false)) c = col;
        else if (y > kHorizon && column_at(k, x, y, col, true)) c = mix(c, col, 0.45);
      }
      // Shadow and a magenta halo behind the letters.
      const int si = std::clamp(i - 8 * kFine, 0, fine.width - 1), sj = std::clamp(j - 10 * kFine, 0, fine.height - 1);
      c = c * (1 - 0.7 * shadow.at(si, sj));
      const double d = fine_distance.at(i, j);
      c = c + hex(0xFF3AB0) * (0.35 * std::exp(-std::max(0.0, -d) / 10.0) * (d < 0 ? 1 : 0));
      if (d > -2.5) {
        const double gx = b.gx.at(i, j), gy = b.gy.at(i, j);
        Colour metal = chrome(look, (y - top) / (bottom - top), gx, gy) + Colour{1, 1, 1} * (0.8 * glint(gx, gy, 60));
        const Colour letter = mix(hex(0x0E0420), metal, smoothstep(-0.4, 0.6, d));
        c = mix(c, letter, smoothstep(-2.5, -1.5, d));
      }
      fine.at(i, j) = c;
    }
  }
  return quantise(downsample(fine, kFine), {.dither = 3.0, .avoid_black = true});
}

}  // namespace painter
