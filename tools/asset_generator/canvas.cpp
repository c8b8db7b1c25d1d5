/*
 * Colour ramps, bilinear reads, shrinking, smoothing and slopes for grids of doubles. Lettering
 * draws oversized, shrinks the result with downsample, then takes slopes from it for lighting.
 * Reads past an edge go through the grid's clamped or wrapped access, and a picture meant to tile
 * needs the wrapped form at each step. Nothing is kept between calls.
 */
#include "canvas.h"

namespace painter {

Colour gradient(const std::vector<Stop>& stops, double t) {
  if (t <= stops.front().at) return stops.front().colour;
  // Needs at least one stop, in increasing order. The previous stop lies strictly below t here, so
  // span cannot be zero even where two stops share a position. Stops at 0.45 and 0.75 with t = 0.6
  // mix half and half.
  for (size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].at) {
      const double span = stops[i].at - stops[i - 1].at;
      return mix(stops[i - 1].colour, stops[i].colour, (t - stops[i - 1].at) / span);
    }
  }
  return stops.back().colour;
}

double sample(const Field& field, double x, double y) {
  // Floor keeps the fraction in 0..1 for negative positions too: x = -0.25 gives cell -1 and tx =
  // 0.75.
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const int x0 = static_cast<int>(fx);
  const int y0 = static_cast<int>(fy);
  const double tx = x - fx;
  const double ty = y - fy;
  const double top = mix(field.clamped(x0, y0), field.clamped(x0 + 1, y0), tx);
  const double bottom = mix(field.clamped(x0, y0 + 1), field.clamped(x0 + 1, y0 + 1), tx);
  return mix(top, bottom, ty);
}

Field downsample(const Field& field, int factor) {
  Field out(field.width / factor, field.height / factor);
  const double scale = 1.0 / (factor * factor);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      double sum = 0;
      for (int j = 0; j < factor; ++j) {
        for (int i = 0; i < factor; ++i) sum += field.at(x * factor + i, y * factor + j);
      }
      out.at(x, y) = sum * scale;
    }
  }
  return out;
}

Canvas downsample(const Canvas& canvas, int factor) {
  Canvas out(canvas.width / factor, canvas.height / factor);
  const double scale = 1.0 / (factor * factor);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      Colour sum;
      for (int j = 0; j < factor; ++j) {
        for (int i = 0; i < factor; ++i) sum += canvas.at(x * factor + i, y * factor + j);
      }
      out.at(x, y) = sum * scale;
    }
  }
  return out;
}

namespace {

Field box_pass(const Field& in, int radius, bool wrap, bool horizontal) {
  Field out(in.width, in.height);
  const double scale = 1.0 / (2 * radius + 1);
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      double sum = 0;
      for (int k = -radius; k <= radius; ++k) {
        const int sx = horizontal ? x + k : x;
        const int sy = horizontal ? y : y + k;
        sum += wrap ? in.wrapped(sx, sy) : in.clamped(sx, sy);
      }
      out.at(x, y) = sum * scale;
    }
  }
  return out;
}

}  // namespace

Field blur(const Field& field, int radius, bool wrap) {
  Field f = field;
  for (int pass = 0; pass < 2; ++pass) {
    // A row pass then a column pass equals one square box, at far fewer reads.
    f = box_pass(f, radius, wrap, true);
    f = box_pass(f, radius, wrap, false);
  }
  return f;
}

void slope(const Field& height, bool wrap, Field& dx, Field& dy) {
  // Both outputs are replaced before height is read, so neither may be the same grid as height.
  dx = Field(height.width, height.height);
  dy = Field(height.width, height.height);
  for (int y = 0; y < height.height; ++y) {
    for (int x = 0; x < height.width; ++x) {
      auto h = [&](int i, int j) { return wrap ? height.wrapped(i, j) : height.clamped(i, j); };
      dx.at(x, y) = (h(x + 1, y) - h(x - 1, y)) * 0.5;
      dy.at(x, y) = (h(x, y + 1) - h(x, y - 1)) * 0.5;
    }
  }
}

}  // namespace painter
