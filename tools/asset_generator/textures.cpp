// The repeating textures of the tunnel, the ball and the rotozoomer, and the
// ball's coordinate map.
#include <cmath>

#include "noise.h"
#include "pictures.h"

namespace painter {

namespace {

constexpr int kSize = 256;

// Reads a field as a torus: every texture here is built on one.
double wrapped_sample(const Field& f, double x, double y) {
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const int ix = static_cast<int>(fx);
  const int iy = static_cast<int>(fy);
  const double tx = x - fx;
  const double ty = y - fy;
  return mix(mix(f.wrapped(ix, iy), f.wrapped(ix + 1, iy), tx),
             mix(f.wrapped(ix, iy + 1), f.wrapped(ix + 1, iy + 1), tx), ty);
}

}  // namespace

IndexedImage paint_clouds() {
  // Billows: warped noise, thresholded into clouds with clear sky between.
  Field density(kSize, kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double u = x * 4.0 / kSize;
      const double v = y * 4.0 / kSize;
      const double wx = fractal_noise(u, v, 4, 4, 11);
      const double wy = fractal_noise(u + 1.7, v + 2.9, 4, 4, 23);
      const double n = fractal_noise(u + 1.2 * wx, v + 1.2 * wy, 4, 6, 37, 0.55);
      density.at(x, y) = smoothstep(-0.25, 0.55, n);
    }
  }
  // Light from the upper left: a cloud is bright where it thins towards the
  // light and dark in its own shadow.
  Canvas canvas(kSize, kSize);
  const Field soft = blur(density, 2, true);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double d = density.at(x, y);
      const double lit = clamp01(0.5 + 2.2 * (soft.at(x, y) - wrapped_sample(soft, x - 3.0, y - 3.0)) * -1.0);
      const Colour sky = mix(hex(0x1A0402), hex(0x4A0E04), fractal_noise(x / 64.0, y / 64.0, 4, 3, 41) * 0.5 + 0.5);
      const Colour body = gradient({{0.0, hex(0x6A1804)}, {0.35, hex(0xB83E08)}, {0.7, hex(0xF07A14)}, {1.0, hex(0xFFD070)}},
                                   clamp01(0.25 + 0.55 * d + 0.45 * (lit - 0.5) * 2 * d));
      canvas.at(x, y) = mix(sky, body, smoothstep(0.0, 0.6, d));
    }
  }
  return quantise(canvas, {.dither = 3.0});
}

IndexedImage paint_glyph_texture(const Typeface& face) {
  // Letters and signs of many scripts, light grey on black, strewn over the
  // torus so that none of them is cut by the edge.
  const std::u32string signs =
      U"AKRSVXZ\u0394\u03A3\u03A9\u03A8\u03BB\u0416\u042F\u0429\u2605\u2660\u2663\u2665\u2666\u263C\u266B\u2736"
      U"\u2191\u21BB\u221E\u2202\u2211\u2248\u25C6\u25B2\u25CF\u2318\u03C0\u00A7\u00B6&@#?!";
  Field field(kSize, kSize);
  Rng rng(2024);
  // One sign in each cell of a 5 x 5 lattice, jittered: spread evenly, yet
  // not in rows.
  const double cell = kSize / 5.0;
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 5; ++column) {
      const double size = rng.range(18, 40);
      const double cx = (column + 0.5) * cell + rng.range(-12, 12) + (row % 2) * cell / 2;
      const double cy = (row + 0.5) * cell + rng.range(-12, 12);
      const char32_t sign = signs[rng.below(static_cast<int>(signs.size()))];
      const double angle = rng.range(-0.6, 0.6);
      const double grey = rng.range(0.5, 0.8);
      const Field glyph = face.render(std::u32string(1, sign), size, 0, 1, 1.0, false, angle);
      const int left = static_cast<int>(std::lround(cx - glyph.width / 2.0));
      const int top = static_cast<int>(std::lround(cy - glyph.height / 2.0));
      for (int j = 0; j < glyph.height; ++j) {
        for (int i = 0; i < glyph.width; ++i) {
          // Brighter towards the top of each sign, like a raised edge.
          const double shade = grey * (1.05 - 0.25 * j / glyph.height);
          double& c = field.at(((left + i) % kSize + kSize) % kSize, ((top + j) % kSize + kSize) % kSize);
          c = std::max(c, glyph.at(i, j) * shade);
        }
      }
    }
  }
  return grey_image(field);
}

IndexedImage paint_organic_texture() {
  // Reaction and diffusion (Gray-Scott) on a torus grows cells and worms
  // that look alive and repeat without a seam.
  const int n = 128;
  Field u(n, n, 1.0), v(n, n, 0.0);
  Rng rng(77);
  for (int k = 0; k < 24; ++k) {
    const int cx = rng.below(n), cy = rng.below(n);
    for (int j = -3; j <= 3; ++j) {
      for (int i = -3; i <= 3; ++i) {
        const int x = ((cx + i) % n + n) % n, y = ((cy + j) % n + n) % n;
        u.at(x, y) = 0.5;
        v.at(x, y) = 0.25 + 0.1 * rng.uniform();
      }
    }
  }
  const double du = 0.16, dv = 0.08, feed = 0.055, kill = 0.062;
  Field nu(n, n), nv(n, n);
  for (int step = 0; step < 9000; ++step) {
    for (int y = 0; y < n; ++y) {
      const int ym = (y + n - 1) % n, yp = (y + 1) % n;
      for (int x = 0; x < n; ++x) {
        const int xm = (x + n - 1) % n, xp = (x + 1) % n;
        const double a = u.at(x, y), b = v.at(x, y);
        const double la = u.at(xm, y) + u.at(xp, y) + u.at(x, ym) + u.at(x, yp) - 4 * a;
        const double lb = v.at(xm, y) + v.at(xp, y) + v.at(x, ym) + v.at(x, yp) - 4 * b;
        const double r = a * b * b;
        nu.at(x, y) = a + du * la - r + feed * (1 - a);
        nv.at(x, y) = b + dv * lb + r - (feed + kill) * b;
      }
    }
    std::swap(u, nu);
    std::swap(v, nv);
  }
  // Up to 256 and shaded like a relief, so the pattern has body.
  Field level(kSize, kSize);
  double lo = 1e9, hi = -1e9;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double h = wrapped_sample(v, x * 0.5 - 0.25, y * 0.5 - 0.25);
      const double light = wrapped_sample(v, x * 0.5 - 0.25 - 0.6, y * 0.5 - 0.25 - 0.6) - h;
      level.at(x, y) = h + 0.6 * light;
      lo = std::min(lo, level.at(x, y));
      hi = std::max(hi, level.at(x, y));
    }
  }
  for (double& c : level.cells) c = 0.06 + 0.9 * (c - lo) / (hi - lo);
  return grey_image(level);
}

IndexedImage paint_tiles() {
  // One glazed tile of 64 x 64 with an inlaid star, laid 4 x 4.
  const int t = 64;
  Canvas tile(t, t);
  auto star = [](double x, double y) {
    // An eight-pointed star: the union of a square and a diamond.
    const double a = std::max(std::fabs(x), std::fabs(y));
    const double b = (std::fabs(x) + std::fabs(y)) * 0.70710678;
    return std::min(a, b);
  };
  for (int y = 0; y < t; ++y) {
    for (int x = 0; x < t; ++x) {
      const double px = x + 0.5 - t / 2.0, py = y + 0.5 - t / 2.0;
      // Heights: grout at the edge, a rounded tile body, a sunken star, a boss.
      const double edge = t / 2.0 - std::max(std::fabs(px), std::fabs(py));  // 0 at the grout
      const double body = smoothstep(1.5, 7.0, edge);
      const double in_star = 1 - smoothstep(14.0, 17.0, star(px, py));
      const double boss = std::sqrt(std::max(0.0, 1 - (px * px + py * py) / 36.0));
      // The same heights around the texel, for its slope.
      auto height = [&](double qx, double qy) {
        const double e = t / 2.0 - std::max(std::fabs(qx), std::fabs(qy));
        const double bb = smoothstep(1.5, 7.0, e);
        const double ss = 1 - smoothstep(14.0, 17.0, star(qx, qy));
        const double bo = std::sqrt(std::max(0.0, 1 - (qx * qx + qy * qy) / 36.0));
        return 4 * bb - 1.2 * ss + 2.5 * bo;
      };
      const double gx = (height(px + 0.5, py) - height(px - 0.5, py));
      const double gy = (height(px, py + 0.5) - height(px, py - 0.5));
      const double nx = -gx, ny = -gy, nz = 1.0;
      const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
      const double lx = -0.5, ly = -0.6, lz = 0.62;
      const double diffuse = std::max(0.0, (nx * lx + ny * ly + nz * lz) / len);
      // Half vector between the light and the eye straight above.
      const double hx = lx, hy = ly, hz = lz + 1;
      const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
      const double specular = std::pow(std::max(0.0, (nx * hx + ny * hy + nz * hz) / (len * hl)), 40);
      Colour glaze = mix(hex(0x0E3E78), hex(0x2A86C8), clamp01(0.5 + 0.5 * (-px - py) / t));
      Colour inlay = mix(hex(0xC07010), hex(0xFFD24A), clamp01(0.5 + 0.4 * (-px - py) / 20));
      Colour base = mix(glaze, inlay, in_star);
      base = mix(base, hex(0xE84A2A), boss > 0 ? smoothstep(0.0, 0.25, boss) : 0.0);
      base = mix(hex(0x2A2420), base, body);
      Colour c = base * (0.35 + 0.85 * diffuse) + Colour{1, 0.97, 0.9} * (0.55 * specular * body);
      tile.at(x, y) = c;
    }
  }
  Canvas canvas(kSize, kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) canvas.at(x, y) = tile.at(x % t, y % t);
  }
  return quantise(canvas, {.dither = 2.0});
}

RgbImage paint_ball_map() {
  // A sphere seen from the front: blue is the longitude and green the
  // latitude of the point under each texel, each spread over 0..255.
  RgbImage out{kSize, kSize, std::vector<uint32_t>(kSize * kSize, 0xFFFFFF)};
  const double radius = 124.0;
  const double centre = 127.5;
  auto on_disc = [&](int x, int y) {
    const double sx = (x - centre) / radius, sy = (y - centre) / radius;
    return sx * sx + sy * sy <= 1.0;
  };
  auto longitude = [&](int x, int y) {
    const double sx = (x - centre) / radius, sy = (y - centre) / radius;
    return std::atan2(sx, std::sqrt(std::max(0.0, 1.0 - sx * sx - sy * sy)));
  };
  // The poles and the rim fall between texels; the texels nearest them take
  // the ends of the ranges, so the whole texture shows on the ball.
  double pole = 0, rim = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (!on_disc(x, y)) continue;
      pole = std::max(pole, std::asin(std::fabs(y - centre) / radius));
      rim = std::max(rim, std::fabs(longitude(x, y)));
    }
  }
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (!on_disc(x, y)) continue;
      const double across = longitude(x, y) / rim;                // -1 .. 1
      const double latitude = std::asin((y - centre) / radius) / pole;  // -1 .. 1
      const auto blue = static_cast<uint32_t>(std::lround((across * 0.5 + 0.5) * 255));
      const auto green = static_cast<uint32_t>(std::lround((latitude * 0.5 + 0.5) * 255));
      out.pixels[y * kSize + x] = green << 8 | blue;
    }
  }
  return out;
}

}  // namespace painter
