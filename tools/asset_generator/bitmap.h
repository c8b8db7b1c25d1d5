#pragma once
// Pictures as the show keeps them: 8-bit pictures with a 256-colour palette,
// and plain Windows bitmap files (40-byte info header, uncompressed, bottom
// row first) to store them in.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace painter {

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> index;          // row-major, row 0 at the top
  std::array<uint32_t, 256> palette{};  // 0xRRGGBB

  uint32_t colour(int x, int y) const { return palette[index[static_cast<size_t>(y) * width + x]]; }
};

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row-major, row 0 at the top
};

std::vector<uint8_t> encode_bmp(const IndexedImage& image);
std::vector<uint8_t> encode_bmp(const RgbImage& image);
RgbImage to_rgb(const IndexedImage& image);
// A colour picture with channels 0..1, each rounded to the nearest of 0..255.
RgbImage to_rgb(const Canvas& canvas);

// Palette entries given in advance, for the pixels marked with them.
struct Quantising {
  int colours = 256;                 // palette size, the fixed entries included
  std::vector<uint32_t> fixed;       // entries 0.. of the palette
  const Grid<int>* preset = nullptr;  // per pixel: a fixed entry, or -1 to choose
  double dither = 0;                 // ordered dither, in steps of 0..255
  bool avoid_black = false;          // no chosen entry is 0x000000
};

// The colours of a picture brought down to a palette fitted to it: median
// cut, then a few rounds of k-means on a histogram of the picture.
IndexedImage quantise(const Canvas& canvas, const Quantising& how);

// A grey picture: entry i of the palette is grey i.
IndexedImage grey_image(const Field& levels);

void write_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace painter
