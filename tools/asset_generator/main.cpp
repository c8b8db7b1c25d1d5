// Paints the show's ten pictures and writes them as bitmap files.
//
//   asset-generator OUTDIR [--font FILE] [--preview DIR] [--sheet FILE.png]
//
// The same typeface gives the same bytes on every run. --preview also writes
// each picture as a PNG, --sheet one contact sheet of all ten.

#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "pictures.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

using namespace painter;

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Picture {
  std::string name;
  RgbImage look;  // as the show decodes it, for the previews
};

void write_png(const std::string& path, const RgbImage& image) {
  std::vector<uint8_t> rgb;
  for (uint32_t p : image.pixels) {
    rgb.push_back((p >> 16) & 255);
    rgb.push_back((p >> 8) & 255);
    rgb.push_back(p & 255);
  }
  if (stbi_write_png(path.c_str(), image.width, image.height, 3, rgb.data(), image.width * 3) == 0) {
    throw std::runtime_error("cannot write " + path);
  }
}

// All ten on a dark grey sheet, each at its own size: the big pictures
// above, the five textures in a row below.
RgbImage contact_sheet(const std::vector<Picture>& pictures) {
  RgbImage sheet{1344, 924, std::vector<uint32_t>(1344 * 924, 0x202020)};
  auto place = [&](const char* name, int left, int top) {
    for (const Picture& p : pictures) {
      if (p.name != name) continue;
      for (int y = 0; y < p.look.height; ++y) {
        for (int x = 0; x < p.look.width; ++x) {
          sheet.pixels[(top + y) * sheet.width + left + x] = p.look.pixels[y * p.look.width + x];
        }
      }
    }
  };
  place("title", 16, 16);
  place("relief-colour", 672, 16);
  place("relief-normals", 672, 272);
  place("font", 1008, 16);
  place("logo", 672, 528);
  const char* row[] = {"clouds", "ball-map", "ball-glyphs", "ball-pattern", "tiles"};
  for (int i = 0; i < 5; ++i) place(row[i], 16 + i * 264, 652);
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out_dir, font = kDefaultFont, preview_dir, sheet_path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "asset-generator: %s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--font") {
      font = value();
    } else if (arg == "--preview") {
      preview_dir = value();
    } else if (arg == "--sheet") {
      sheet_path = value();
    } else if (!arg.empty() && arg[0] != '-' && out_dir.empty()) {
      out_dir = arg;
    } else {
      std::fprintf(stderr, "usage: asset-generator OUTDIR [--font FILE] [--preview DIR] [--sheet FILE.png]\n");
      return 2;
    }
  }
  if (out_dir.empty()) {
    std::fprintf(stderr, "usage: asset-generator OUTDIR [--font FILE] [--preview DIR] [--sheet FILE.png]\n");
    return 2;
  }

  try {
    const Typeface face(font);
    std::vector<Picture> pictures;
    auto keep = [&](const std::string& name, const IndexedImage& image) {
      write_file(out_dir + "/" + name + ".bmp", encode_bmp(image));
      pictures.push_back({name, to_rgb(image)});
    };
    keep("title", paint_title(face));
    const Relief relief = paint_relief(face);
    keep("relief-colour", relief.colour);
    keep("relief-normals", relief.normals);
    keep("clouds", paint_clouds());
    const RgbImage ball_map = paint_ball_map();
    write_file(out_dir + "/ball-map.bmp", encode_bmp(ball_map));
    pictures.push_back({"ball-map", ball_map});
    keep("ball-glyphs", paint_glyph_texture(face));
    keep("ball-pattern", paint_organic_texture());
    keep("tiles", paint_tiles());
    keep("font", paint_font_sheet(face));
    keep("logo", paint_logo(face));

    if (!preview_dir.empty()) {
      for (const Picture& p : pictures) write_png(preview_dir + "/" + p.name + ".png", p.look);
    }
    if (!sheet_path.empty()) write_png(sheet_path, contact_sheet(pictures));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "asset-generator: %s\n", e.what());
    return 1;
  }
  return 0;
}
