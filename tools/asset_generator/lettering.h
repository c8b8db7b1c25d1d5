#pragma once
// Bevelled letters: a rounded profile raised from a distance field, lit like
// polished metal.

#include "canvas.h"

namespace painter {

struct Bevel {
  Field height;  // 0 outside, rising over `width` pixels to a flat top
  Field gx, gy;  // its slope
};
Bevel bevel(const Field& distance, double width);

// Chrome: the surface mirrors a sky that meets dark ground at a sharp horizon;
// `v` is the height within the letters (0 top, 1 bottom), which the bevel's
// slope bends. Colours are given as the sky's top and horizon, the ground's
// horizon and bottom.
struct Chrome {
  Colour sky_top, sky_horizon, ground_horizon, ground_bottom;
  double horizon = 0.55;
};
Colour chrome(const Chrome& look, double v, double gx, double gy);

// A highlight from a light at the upper left, for a slope.
double glint(double gx, double gy, double power);

}  // namespace painter
