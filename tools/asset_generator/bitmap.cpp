/*
 * Turns painted canvases and grey fields into indexed or 24-bit images, and those into BMP bytes
 * to write to disk. The longest path is the reduction to a palette: pixels are gathered into a
 * histogram, a median cut picks starting centres, rounds of averaging settle them, and an ordered
 * dither assigns each pixel its index. Colours travel as 0xRRGGBB integers in images and as
 * doubles from 0 to 255 while centres are sought. Nothing is random and ties are broken
 * explicitly, so the same input gives the same bytes.
 */
#include "bitmap.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <stdexcept>

namespace painter {

namespace {

// Low byte first, the order BMP uses for its numbers; bits above the sixteenth are dropped.
void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 255);
  out.push_back((v >> 8) & 255);
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

std::vector<uint8_t> headers(int width, int height, int bits, int palette_entries) {
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and are stored as
  // 16. The encoders must pad by the same rule, or the sizes written here would not match the
  // data.
  const uint32_t stride = ((width * bits / 8) + 3) & ~3u;
  // Pixels start after the 14-byte file header, the 40-byte info header and the palette: 1078 with
  // 256 entries, 54 with none.
  const uint32_t offset = 14 + 40 + 4 * palette_entries;
  const uint32_t image_size = stride * height;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  put32(out, offset + image_size);
  put32(out, 0);
  put32(out, offset);
  put32(out, 40);
  put32(out, width);
  put32(out, height);  // positive: bottom row first
  put16(out, 1);
  put16(out, bits);
  put32(out, 0);  // uncompressed
  put32(out, image_size);
  put32(out, 2835);  // 72 dots per inch
  put32(out, 2835);
  put32(out, palette_entries);
  put32(out, 0);
  return out;
}

// A colour and the number of pixels it stands for; while a bin is being filled, c holds the sum
// rather than the mean.
struct Point {
  double c[3];
  double weight;
};

// Channel weights of the colour distance: the eye tells greens apart best.
constexpr double kWeight[3] = {0.9, 1.2, 0.8};

// Squared and left so, since it is only compared: a difference of 10 counts 90 in red, 120 in
// green and 80 in blue.
double distance(const double* a, const double* b) {
  double d = 0;
  for (int k = 0; k < 3; ++k) d += kWeight[k] * (a[k] - b[k]) * (a[k] - b[k]);
  return d;
}

// Splits the points into at most `count` boxes and returns the weighted mean of each. A box is a
// half-open range of `points`, sorted in place, hence the copy. There must be at least one point,
// or the mean would divide by zero.
std::vector<std::array<double, 3>> median_cut(std::vector<Point> points, int count) {
  struct Box {
    size_t begin, end;
  };
  std::vector<Box> boxes{{0, points.size()}};
  auto spread = [&](const Box& box, int& axis) {
    double best = -1;
    for (int k = 0; k < 3; ++k) {
      double lo = 1e9, hi = -1e9;
      for (size_t i = box.begin; i < box.end; ++i) {
        lo = std::min(lo, points[i].c[k]);
        hi = std::max(hi, points[i].c[k]);
      }
      if ((hi - lo) * kWeight[k] > best) {
        best = (hi - lo) * kWeight[k];
        axis = k;
      }
    }
    double weight = 0;
    for (size_t i = box.begin; i < box.end; ++i) weight += points[i].weight;
    // Width counts for more than population: a spread of 80 over 25 pixels scores 32000, a spread
    // of 40 over 100 pixels only 16000.
    return best * best * std::sqrt(weight);
  };
  while (static_cast<int>(boxes.size()) < count) {
    int chosen = -1, chosen_axis = 0;
    double largest = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
      if (boxes[b].end - boxes[b].begin < 2) continue;
      int axis = 0;
      const double s = spread(boxes[b], axis);
      if (s > largest) {
        largest = s;
        chosen = static_cast<int>(b);
        chosen_axis = axis;
      }
    }
    // No box has two differing colours left, so fewer than `count` centres come back.
    if (chosen < 0) break;
    Box box = boxes[chosen];
    // The other channels break ties, because std::sort leaves equal elements in no set order.
    std::sort(points.begin() + box.begin, points.begin() + box.end,
              [&](const Point& a, const Point& b) {
                if (a.c[chosen_axis] != b.c[chosen_axis]) return a.c[chosen_axis] < b.c[chosen_axis];
                if (a.c[0] != b.c[0]) return a.c[0] < b.c[0];
                if (a.c[1] != b.c[1]) return a.c[1] < b.c[1];
                return a.c[2] < b.c[2];
              });
    double total = 0;
    for (size_t i = box.begin; i < box.end; ++i) total += points[i].weight;
    double run = 0;
    size_t split = box.begin + 1;
    // Cuts where half the weight is reached, but stops short of the last point so that neither
    // side is empty: weights 1, 1, 6 split into 1, 1 and 6.
    for (size_t i = box.begin; i < box.end - 1; ++i) {
      run += points[i].weight;
      split = i + 1;
      if (run >= total / 2) break;
    }
    boxes[chosen] = {box.begin, split};
    boxes.push_back({split, box.end});
  }
  std::vector<std::array<double, 3>> centres;
  for (const Box& box : boxes) {
    double sum[3] = {0, 0, 0}, weight = 0;
    for (size_t i = box.begin; i < box.end; ++i) {
      for (int k = 0; k < 3; ++k) sum[k] += points[i].c[k] * points[i].weight;
      weight += points[i].weight;
    }
    centres.push_back({sum[0] / weight, sum[1] / weight, sum[2] / weight});
  }
  return centres;
}

// On a tie the lower index wins.
size_t nearest_centre(const std::vector<std::array<double, 3>>& centres, const double* c) {
  size_t best = 0;
  double best_d = 1e300;
  for (size_t i = 0; i < centres.size(); ++i) {
    const double d = distance(centres[i].data(), c);
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

// Thresholds of an 8 x 8 ordered dither, -0.5..0.5; the pattern repeats every
// 8 pixels, so it keeps a tiling texture seamless.
double bayer(int x, int y) {
  static const int m[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
                              {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
                              {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
                              {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};
  // The added half centres the 64 steps on zero, so the dither does not brighten or darken on
  // average: 0 gives -0.492 and 63 gives 0.492.
  return (m[y & 7][x & 7] + 0.5) / 64.0 - 0.5;
}

}  // namespace

std::vector<uint8_t> encode_bmp(const IndexedImage& image) {
  std::vector<uint8_t> out = headers(image.width, image.height, 8, 256);
  for (uint32_t c : image.palette) {
    out.push_back(c & 255);
    out.push_back((c >> 8) & 255);
    out.push_back((c >> 16) & 255);
    out.push_back(0);
  }
  const int stride = (image.width + 3) & ~3;
  // Images hold their top row first, the file its bottom row first.
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < stride; ++x) {
      out.push_back(x < image.width ? image.index[static_cast<size_t>(y) * image.width + x] : 0);
    }
  }
  return out;
}

std::vector<uint8_t> encode_bmp(const RgbImage& image) {
  std::vector<uint8_t> out = headers(image.width, image.height, 24, 0);
  const int stride = (image.width * 3 + 3) & ~3;
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const uint32_t c = image.pixels[static_cast<size_t>(y) * image.width + x];
      out.push_back(c & 255);
      out.push_back((c >> 8) & 255);
      out.push_back((c >> 16) & 255);
    }
    for (int x = image.width * 3; x < stride; ++x) out.push_back(0);
  }
  return out;
}

RgbImage to_rgb(const IndexedImage& image) {
  RgbImage out{image.width, image.height, {}};
  for (uint8_t i : image.index) out.pixels.push_back(image.palette[i]);
  return out;
}

namespace {

// Rounds to the nearest level, so 0.5 becomes 128.
uint32_t channel(double v) { return static_cast<uint32_t>(std::lround(clamp01(v) * 255)); }

}  // namespace

RgbImage to_rgb(const Canvas& canvas) {
  RgbImage out{canvas.width, canvas.height, {}};
  for (const Colour& c : canvas.cells) out.pixels.push_back(channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b));
  return out;
}

// Palette entries begin with the fixed colours, and the remaining `free` ones are chosen from the
// picture. Pixels with a preset index of 0 or more keep it and have no say in that choice. Indices
// are single bytes, so `how.colours` must not exceed 256.
IndexedImage quantise(const Canvas& canvas, const Quantising& how) {
  const int fixed = static_cast<int>(how.fixed.size());
  const int free = how.colours - fixed;
  auto is_free = [&](size_t i) { return how.preset == nullptr || how.preset->cells[i] < 0; };
  auto value = [&](size_t i, double* c) {
    const Colour& p = canvas.cells[i];
    c[0] = clamp01(p.r) * 255;
    c[1] = clamp01(p.g) * 255;
    c[2] = clamp01(p.b) * 255;
  };

  // A histogram of 64 levels per channel, each bin holding its mean colour.
  std::map<uint32_t, Point> bins;
  for (size_t i = 0; i < canvas.cells.size(); ++i) {
    if (!is_free(i)) continue;
    double c[3];
    value(i, c);
    // Six bits per channel: (255, 128, 4) gives levels 63, 32 and 1, so the key is 63 << 12 | 32
    // << 6 | 1. The map's key order also fixes the order of the points.
    const uint32_t key = static_cast<uint32_t>(c[0]) >> 2 << 12 |
                         static_cast<uint32_t>(c[1]) >> 2 << 6 | static_cast<uint32_t>(c[2]) >> 2;
    Point& bin = bins[key];
    for (int k = 0; k < 3; ++k) bin.c[k] += c[k];
    bin.weight += 1;
  }
  std::vector<Point> points;
  for (auto& [key, bin] : bins) {
    for (int k = 0; k < 3; ++k) bin.c[k] /= bin.weight;
    points.push_back(bin);
  }

  std::vector<std::array<double, 3>> centres;
  if (!points.empty() && free > 0) centres = median_cut(points, free);
  // Each round moves every centre to the mean of the points nearest to it; one that attracts none
  // stays where it is.
  for (int round = 0; round < 12; ++round) {
    std::vector<std::array<double, 4>> sums(centres.size(), {0, 0, 0, 0});
    for (const Point& p : points) {
      auto& s = sums[nearest_centre(centres, p.c)];
      for (int k = 0; k < 3; ++k) s[k] += p.c[k] * p.weight;
      s[3] += p.weight;
    }
    for (size_t i = 0; i < centres.size(); ++i) {
      if (sums[i][3] > 0) centres[i] = {sums[i][0] / sums[i][3], sums[i][1] / sums[i][3], sums[i][2] / sums[i][3]};
    }
  }
  // Whole levels, darkest first, so the palette reads as a ramp.
  for (auto& c : centres) {
    for (double& v : c) v = static_cast<double>(std::lround(v));
    // Done after rounding, since a very dark centre may only become pure black there; the darkest
    // blue takes its place.
    if (how.avoid_black && c[0] == 0 && c[1] == 0 && c[2] == 0) c[2] = 1;
  }
  std::sort(centres.begin(), centres.end(), [](const auto& a, const auto& b) {
    const double la = 0.299 * a[0] + 0.587 * a[1] + 0.114 * a[2];
    const double lb = 0.299 * b[0] + 0.587 * b[1] + 0.114 * b[2];
    return la != lb ? la < lb : a < b;
  });

  IndexedImage out;
  out.width = canvas.width;
  out.height = canvas.height;
  out.index.resize(canvas.cells.size());
  for (int i = 0; i < fixed; ++i) out.palette[i] = how.fixed[i];
  for (size_t i = 0; i < centres.size(); ++i) {
    out.palette[fixed + i] = static_cast<uint32_t>(centres[i][0]) << 16 |
                             static_cast<uint32_t>(centres[i][1]) << 8 | static_cast<uint32_t>(centres[i][2]);
  }
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const size_t i = static_cast<size_t>(y) * canvas.width + x;
      // Preset pixels take their index undithered; a free pixel with no centres to choose from
      // falls to 0.
      if (!is_free(i) || centres.empty()) {
        out.index[i] = static_cast<uint8_t>(how.preset != nullptr ? std::max(how.preset->cells[i], 0) : 0);
        continue;
      }
      double c[3];
      value(i, c);
      // One offset for all three channels shifts brightness rather than hue. It is in levels of
      // 255: a dither of 16 moves a colour by at most 7.875 either way.
      const double offset = bayer(x, y) * how.dither;
      for (double& v : c) v += offset;
      // Only the chosen centres are searched, so a free pixel never gets a fixed entry.
      out.index[i] = static_cast<uint8_t>(fixed + nearest_centre(centres, c));
    }
  }
  return out;
}

IndexedImage grey_image(const Field& levels) {
  IndexedImage out;
  out.width = levels.width;
  out.height = levels.height;
  // Repeats the level in all three channels, so 128 gives 0x808080 and an index is its own
  // brightness.
  for (int i = 0; i < 256; ++i) out.palette[i] = static_cast<uint32_t>(i) * 0x010101u;
  for (double v : levels.cells) out.index.push_back(static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)));
  return out;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open is caught here too, as the stream stays in its failed state through the write.
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace painter
