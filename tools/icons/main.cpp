// Paints the program's icon, the logo's first letter on a dark tile, and
// writes it at the sizes desktops ask for.
//
//   vesk-icons OUTDIR [--font FILE]
//
// writes OUTDIR/vesk-16.png ... vesk-256.png (RGBA). The letter is painted as
// the logo paints its name (same typeface, stretch, bevel and chrome, scaled to
// the letter's size), once on a 768 x 768 master that every size divides, then
// averaged down; the same typeface gives the same bytes on every run.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/asset_generator/lettering.h"
#include "tools/asset_generator/text.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

using namespace painter;

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kMaster = 768;  // 16, 24, 32, 48, 64, 128 and 256 all divide it
constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};
constexpr int kFine = 2;      // the letter's outline is found at twice the master

// The logo's letters: cap height about 73 pixels, a bevel 5 pixels wide.
constexpr double kLogoCap = 100 * 0.729;
constexpr double kLogoBevel = 5.0;
constexpr double kLogoStretch = 1.45;

struct Rgba {
  Canvas colour;  // premultiplied by alpha
  Field alpha;
};

// Signed distance to a square of side `side` centred in the master with
// corners rounded to `radius`: negative inside.
double rounded_square(double x, double y, double side, double radius) {
  const double half = side / 2 - radius;
  const double qx = std::max(std::abs(x - kMaster / 2.0) - half, 0.0);
  const double qy = std::max(std::abs(y - kMaster / 2.0) - half, 0.0);
  return std::sqrt(qx * qx + qy * qy) - radius;
}

Rgba paint_master(const Typeface& face) {
  // In 256ths of the icon: the tile nearly fills it, the letter is as wide
  // as the tile allows with a little air, so it still reads at 16 pixels.
  const double unit = kMaster / 256.0;
  const double tile = 244 * unit, corner = 44 * unit;
  const double letter_width = 212 * unit;

  // The letter's ink at the width wanted: render once to measure, then again.
  const double probe = 100 * kFine;
  const Field measured = face.render(U"V", probe, 0, 0, kLogoStretch);
  const double em = probe * letter_width * kFine / measured.width;
  const Field letter = face.render(U"V", em, 0, 0, kLogoStretch);
  Field cover(kMaster * kFine, kMaster * kFine);
  const int left = (cover.width - letter.width) / 2;
  const int top = (cover.height - letter.height) / 2;
  paste_max(cover, letter, left, top);
  const Field distance = downsample(signed_distance(cover), kFine);

  // Everything the logo measures in its own pixels grows with the letter.
  const double k = (em / kFine * 0.729) / kLogoCap;
  const Bevel b = bevel(distance, kLogoBevel * k);
  const double ink_top = top / double(kFine), ink_bottom = (top + letter.height) / double(kFine);
  const Chrome look{hex(0x0A2A6A), hex(0xE8FCFF), hex(0x102040), hex(0x30D0E0), 0.56};

  Rgba out{Canvas(kMaster, kMaster), Field(kMaster, kMaster)};
  for (int y = 0; y < kMaster; ++y) {
    for (int x = 0; x < kMaster; ++x) {
      // Pixel centres at half steps; the tile's edge smoothed over one pixel.
      const double edge = rounded_square(x + 0.5, y + 0.5, tile, corner);
      const double a = clamp01(0.5 - edge);
      if (a <= 0) continue;
      // The loading screen's black, lifted a little towards the top and
      // ringed with a thin steel line so the tile holds on a dark panel too.
      const double v = (y + 0.5) / kMaster;
      Colour c = mix(hex(0x141C26), hex(0x000000), smoothstep(0.0, 0.6, v));
      c = mix(c, hex(0x2C6A9C), smoothstep(-3.5 * unit, -1.5 * unit, edge) * 0.8);
      const double d = distance.at(x, y);
      if (d > -2.0 * k) {
        const double gx = b.gx.at(x, y), gy = b.gy.at(x, y);
        const Colour metal = chrome(look, (y - ink_top) / (ink_bottom - ink_top), gx, gy) +
                             Colour{1, 1, 1} * (0.7 * glint(gx, gy, 40));
        const Colour ink = mix(hex(0x062030), metal, smoothstep(-0.3 * k, 0.5 * k, d));
        c = mix(c, ink, smoothstep(-2.0 * k, -1.2 * k, d));
      }
      out.colour.at(x, y) = Colour{clamp01(c.r), clamp01(c.g), clamp01(c.b)} * a;
      out.alpha.at(x, y) = a;
    }
  }
  return out;
}

uint8_t byte(double v) { return static_cast<uint8_t>(std::nearbyint(clamp01(v) * 255)); }

void write_size(const Rgba& master, int size, const std::string& path) {
  const int factor = kMaster / size;
  const Canvas colour = downsample(master.colour, factor);
  const Field alpha = downsample(master.alpha, factor);
  std::vector<uint8_t> rgba;
  rgba.reserve(static_cast<size_t>(size) * size * 4);
  for (size_t i = 0; i < alpha.cells.size(); ++i) {
    const double a = alpha.cells[i];
    const Colour c = a > 0 ? colour.cells[i] * (1 / a) : Colour{};
    rgba.insert(rgba.end(), {byte(c.r), byte(c.g), byte(c.b), byte(a)});
  }
  if (stbi_write_png(path.c_str(), size, size, 4, rgba.data(), size * 4) == 0) {
    throw std::runtime_error("cannot write " + path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string out_dir, font = kDefaultFont;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--font" && i + 1 < argc) {
      font = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && out_dir.empty()) {
      out_dir = arg;
    } else {
      out_dir.clear();
      break;
    }
  }
  if (out_dir.empty()) {
    std::fprintf(stderr, "usage: vesk-icons OUTDIR [--font FILE]\n");
    return 2;
  }
  try {
    const Typeface face(font);
    const Rgba master = paint_master(face);
    for (int size : kSizes) {
      write_size(master, size, out_dir + "/vesk-" + std::to_string(size) + ".png");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vesk-icons: %s\n", e.what());
    return 1;
  }
  return 0;
}
