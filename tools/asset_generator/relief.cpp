// A bronze medallion set in a carved stone slab: one height field gives both
// the colour picture (lit softly from the upper left) and the displacement
// map that lets the show's moving lights rake across the relief.
#include <cmath>

#include "noise.h"
#include "pictures.h"

namespace painter {

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFine = 2;  // heights are built at twice the size, then averaged down
constexpr double kCentreX = 160;
constexpr double kCentreY = 120;

// Which material a point is made of; blended at the borders.
struct Layers {
  double height = 0;
  double frame = 0;   // the raised border of the slab
  double ring = 0;    // the medallion's rim and rivets
  double plate = 0;   // the sunken field inside the rim
  double letters = 0;
  double ornament = 0;
};

double round_profile(double t) { return std::sqrt(std::max(0.0, 1 - t * t)); }

Layers layers_at(double x, double y, const Field& text_distance) {
  Layers l;
  const double stone = 0.9 * fractal_noise(x / 48, y / 48, 64, 5, 101) + 0.35 * fractal_noise(x / 7, y / 7, 64, 2, 103);
  l.height = stone;

  // The slab's border: a rounded band with a groove inside it.
  const double edge = std::min(std::min(x, kWidth - x), std::min(y, kHeight - y));
  l.frame = smoothstep(2, 6, edge) * (1 - smoothstep(13, 17, edge));
  l.height += 5 * l.frame - 1.6 * (smoothstep(18, 19.5, edge) * (1 - smoothstep(20.5, 22, edge)));

  const double dx = x - kCentreX, dy = y - kCentreY;
  const double r = std::sqrt(dx * dx + dy * dy);
  const double angle = std::atan2(dy, dx);

  // Rays carved into the slab around the medallion.
  if (r > 104 && edge > 24) {
    const double step = kPi / 12;
    const double a = std::fabs(std::remainder(angle, step)) * r;  // pixels from the nearest ray
    l.height -= 1.8 * (1 - smoothstep(1.0, 2.6, a)) * smoothstep(104, 112, r);
  }
  // Corner bosses: diamonds with a bevel.
  for (int k = 0; k < 4; ++k) {
    const double cx = (k & 1) ? kWidth - 38.0 : 38.0, cy = (k & 2) ? kHeight - 38.0 : 38.0;
    const double d = 11 - (std::fabs(x - cx) + std::fabs(y - cy));
    const double boss = smoothstep(0, 5, d);
    l.ornament = std::max(l.ornament, boss);
    l.height += 4.5 * boss;
  }

  // The medallion: a rounded rim, rivets on it, a sunken plate inside.
  const double rim = round_profile((r - 93) / 9);
  l.ring = smoothstep(0, 0.05, rim);
  l.height = mix(l.height, 8 * rim + 0.5, smoothstep(0.0, 0.15, rim));
  for (int k = 0; k < 16; ++k) {
    const double a = k * kPi / 8 + kPi / 16;
    const double rx = kCentreX + 93 * std::cos(a), ry = kCentreY + 93 * std::sin(a);
    const double d = std::sqrt((x - rx) * (x - rx) + (y - ry) * (y - ry));
    l.height += 3.5 * round_profile(d / 4.0);
  }
  l.plate = 1 - smoothstep(83, 85, r);
  l.height = mix(l.height, 1.0 + 0.25 * fractal_noise(x / 5, y / 5, 64, 2, 107), l.plate);

  // The name, raised from the plate with a bevel of four pixels.
  const double d = sample(text_distance, x * kFine - 0.5, y * kFine - 0.5) / kFine;
  l.letters = smoothstep(-0.5, 0.5, d);
  l.height += 5.5 * smoothstep(0, 1, clamp01(d / 4.0)) * l.plate;
  return l;
}

}  // namespace

Relief paint_relief(const Typeface& face) {
  // The name's distance field, centred on the plate.
  Field cover(kWidth * kFine, kHeight * kFine);
  const Field name = face.render(U"VESK", 50 * kFine, 2 * kFine, 0);
  paste_max(cover, name, static_cast<int>(kCentreX * kFine - name.width / 2.0),
            static_cast<int>(kCentreY * kFine - name.height / 2.0));
  const Field text_distance = signed_distance(cover);

  Field fine_height(kWidth * kFine, kHeight * kFine);
  Grid<Layers> fine(kWidth * kFine, kHeight * kFine);
  for (int y = 0; y < fine.height; ++y) {
    for (int x = 0; x < fine.width; ++x) {
      fine.at(x, y) = layers_at((x + 0.5) / kFine, (y + 0.5) / kFine, text_distance);
      fine_height.at(x, y) = fine.at(x, y).height;
    }
  }
  const Field height = downsample(fine_height, kFine);
  Field gx, gy;
  slope(height, false, gx, gy);
  const Field cavity = blur(height, 3, false);

  Canvas colour(kWidth, kHeight);
  Canvas normals(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The materials, averaged over the fine samples of the pixel.
      Layers m;
      for (int j = 0; j < kFine; ++j) {
        for (int i = 0; i < kFine; ++i) {
          const Layers& s = fine.at(x * kFine + i, y * kFine + j);
          m.frame += s.frame / 4;
          m.ring += s.ring / 4;
          m.plate += s.plate / 4;
          m.letters += s.letters / 4;
          m.ornament += s.ornament / 4;
        }
      }
      const double sx = gx.at(x, y), sy = gy.at(x, y);
      const double len = std::sqrt(sx * sx + sy * sy + 1);
      const double nx = -sx / len, ny = -sy / len, nz = 1 / len;
      const double lx = -0.45, ly = -0.55, lz = 0.70;
      const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
      const double hz = lz + 1, hl = std::sqrt(lx * lx + ly * ly + hz * hz);
      const double specular = std::pow(std::max(0.0, (nx * lx + ny * ly + nz * hz) / hl), 24);
      const double occlusion = clamp01(1 - 0.35 * std::max(0.0, cavity.at(x, y) - height.at(x, y)));

      const double grain = 0.5 + 0.5 * fractal_noise(x / 3.0, y / 3.0, 64, 3, 109);
      Colour stone = mix(hex(0x5E5850), hex(0x7A7266), grain);
      stone = mix(stone, hex(0x8A8070), m.frame * 0.6);
      const Colour bronze = mix(hex(0x7A4A1C), hex(0xB07A38), grain);
      const Colour patina = mix(hex(0x2E5A50), hex(0x3E7264), grain);
      const Colour gold = hex(0xD8A848);
      Colour base = stone;
      base = mix(base, bronze, std::max(m.ring, m.ornament));
      base = mix(base, patina, m.plate);
      base = mix(base, gold, m.letters * m.plate);
      const double shine = 0.15 + 0.6 * std::max(std::max(m.ring, m.ornament), m.letters * m.plate);
      colour.at(x, y) = (base * (0.45 + 0.75 * diffuse) + Colour{1, 0.92, 0.75} * (shine * specular)) * occlusion;

      // The displacement the show reads: dx = (128 - red) x 2, dy = green x 2 - 256.
      const double k = 80;
      const double dx = std::clamp(k * sx, -254.0, 254.0);
      const double dy = std::clamp(k * sy, -254.0, 254.0);
      normals.at(x, y) = {(128 - dx / 2) / 255, (128 + dy / 2) / 255, 1.0};
    }
  }
  return {quantise(colour, {.dither = 2.0}), quantise(normals, {})};
}

}  // namespace painter
