/*
 * Repeatable noise that tiles: gradient noise, its sum over octaves, and distances to scattered
 * points. Each draws its randomness from hash, applied to lattice coordinates wrapped to the
 * period, so opposite edges meet without a seam. The result depends on the arguments alone, and
 * periods must be positive whole numbers of cells.
 */
#include "noise.h"

#include <cmath>

namespace painter {

namespace {

// The second remainder handles negatives: -1 with period 8 gives -1, then 7.
int wrap(int v, int period) { return ((v % period) + period) % period; }

// Slope and curvature are both zero at 0 and 1, which hides the cell borders.
double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// One of sixteen unit directions, picked by the hash.
double lattice_dot(int x, int y, int px, int py, uint32_t seed, double fx, double fy) {
  const uint32_t h = hash(wrap(x, px), wrap(y, py), seed);
  const double angle = (h & 255) * (2 * 3.14159265358979323846 / 256);
  return std::cos(angle) * fx + std::sin(angle) * fy;
}

}  // namespace

uint32_t hash(int32_t x, int32_t y, uint32_t seed) {
  // Unsigned arithmetic makes overflow wrap identically everywhere. The shifts carry high bits
  // down into the low ones that callers mask out.
  uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^
               seed * 0xCB1AB31Fu;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

double gradient_noise(double x, double y, int period_x, int period_y, uint32_t seed) {
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const int ix = static_cast<int>(fx);
  const int iy = static_cast<int>(fy);
  const double tx = x - fx;
  const double ty = y - fy;
  const double n00 = lattice_dot(ix, iy, period_x, period_y, seed, tx, ty);
  const double n10 = lattice_dot(ix + 1, iy, period_x, period_y, seed, tx - 1, ty);
  const double n01 = lattice_dot(ix, iy + 1, period_x, period_y, seed, tx, ty - 1);
  const double n11 = lattice_dot(ix + 1, iy + 1, period_x, period_y, seed, tx - 1, ty - 1);
  const double u = fade(tx);
  const double v = fade(ty);
  const double top = n00 + (n10 - n00) * u;
  const double bottom = n01 + (n11 - n01) * u;
  // Four unit directions all pointing at the cell's centre give 0.7071 there; the factor brings
  // that peak to 1.
  return (top + (bottom - top) * v) * 1.4142135623730951;
}

double fractal_noise(double x, double y, int period, int octaves, uint32_t seed, double gain) {
  double sum = 0;
  double weight = 1;
  double total = 0;
  for (int o = 0; o < octaves; ++o) {
    // A new seed per octave stops the layers from repeating one another's lattice. Period doubles
    // along with x and y, so every octave still tiles over the original period. At least one
    // octave is needed, or total is zero.
    sum += weight * gradient_noise(x, y, period, period, seed + 1013u * o);
    total += weight;
    weight *= gain;
    x *= 2;
    y *= 2;
    period *= 2;
  }
  return sum / total;
}

CellDistances cellular(double x, double y, int period, uint32_t seed) {
  const int ix = static_cast<int>(std::floor(x));
  const int iy = static_cast<int>(std::floor(y));
  CellDistances best{1e9, 1e9, 0};
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      const int cx = ix + i;
      const int cy = iy + j;
      // Only the hash uses wrapped coordinates; the point keeps its unwrapped position, so
      // distances across the seam stay right.
      const uint32_t h = hash(wrap(cx, period), wrap(cy, period), seed);
      const double px = cx + ((h & 0xFFFF) / 65536.0) * 0.8 + 0.1;
      const double py = cy + ((h >> 16) / 65536.0) * 0.8 + 0.1;
      const double d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
      if (d < best.nearest) {
        // The old nearest moves down to second before it is overwritten.
        best.second = best.nearest;
        best.nearest = d;
        best.id = h;
      } else if (d < best.second) {
        best.second = d;
      }
    }
  }
  return best;
}

}  // namespace painter
