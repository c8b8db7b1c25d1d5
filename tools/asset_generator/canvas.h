#pragma once
// Pictures in the making: colour and scalar fields of doubles, and the small
// bits of shading arithmetic every picture uses. Everything here must come out
// bit for bit the same on every run, so there is no threading and no
// randomness other than the seeded generator below.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace painter {

inline constexpr double kPi = 3.14159265358979323846;

struct Colour {
  double r = 0, g = 0, b = 0;
};
inline Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Colour operator-(Colour a, Colour b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Colour operator*(Colour a, double s) { return {a.r * s, a.g * s, a.b * s}; }
inline Colour operator*(double s, Colour a) { return a * s; }
inline Colour operator*(Colour a, Colour b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Colour& operator+=(Colour& a, Colour b) { return a = a + b; }

// 0xRRGGBB as a colour with channels 0..1.
inline Colour hex(uint32_t rgb) {
  return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0};
}

inline double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }
inline double mix(double a, double b, double t) { return a + (b - a) * t; }
inline Colour mix(Colour a, Colour b, double t) { return a + (b - a) * t; }
inline double smoothstep(double e0, double e1, double x) {
  const double t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
inline double luminance(Colour c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

// A ramp through colour stops at positions 0..1, in increasing order.
struct Stop {
  double at;
  Colour colour;
};
Colour gradient(const std::vector<Stop>& stops, double t);

template <class T>
struct Grid {
  int width = 0;
  int height = 0;
  std::vector<T> cells;

  Grid() = default;
  Grid(int w, int h, T fill = T{}) : width(w), height(h), cells(static_cast<size_t>(w) * h, fill) {}
  T& at(int x, int y) { return cells[static_cast<size_t>(y) * width + x]; }
  const T& at(int x, int y) const { return cells[static_cast<size_t>(y) * width + x]; }
  // Reads past the edge take the nearest edge cell.
  const T& clamped(int x, int y) const {
    return at(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1));
  }
  // Reads past the edge come round from the other side.
  const T& wrapped(int x, int y) const {
    return at(((x % width) + width) % width, ((y % height) + height) % height);
  }
};

using Canvas = Grid<Colour>;
using Field = Grid<double>;

// Bilinear read at a real position (cell centres at whole numbers), edges clamped.
double sample(const Field& field, double x, double y);
// The mean of each factor x factor block: how the supersampled pictures come down.
Field downsample(const Field& field, int factor);
Canvas downsample(const Canvas& canvas, int factor);
// A box blur of the given radius, applied twice; `wrap` reads round the edges.
Field blur(const Field& field, int radius, bool wrap);
// The slope of a height field by central differences, per pixel.
void slope(const Field& height, bool wrap, Field& dx, Field& dy);

// A seeded generator (SplitMix64): the same numbers on every machine.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 <= u < 1.
  double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  double range(double a, double b) { return a + (b - a) * uniform(); }
  int below(int n) { return static_cast<int>(uniform() * n); }

 private:
  uint64_t state_;
};

}  // namespace painter
