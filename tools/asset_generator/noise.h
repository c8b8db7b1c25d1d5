#pragma once
// Gradient and cellular noise that can repeat: with a period p the noise at
// x and at x + p is the same, so a texture sampled over exactly one period
// tiles without a seam.

#include <cstdint>

namespace painter {

uint32_t hash(int32_t x, int32_t y, uint32_t seed);

// Gradient noise, about -1..1, repeating every period_x by period_y lattice cells.
double gradient_noise(double x, double y, int period_x, int period_y, uint32_t seed);

// Octaves of gradient noise, each at twice the frequency and half the weight
// of the one before; the periods double with it, so the sum repeats with the
// first octave. Normalised to about -1..1.
double fractal_noise(double x, double y, int period, int octaves, uint32_t seed,
                     double gain = 0.5);

// Distances to the nearest and second-nearest of one jittered point per
// lattice cell, repeating every period cells.
struct CellDistances {
  double nearest;
  double second;
  uint32_t id;  // the nearest point's cell, hashed
};
CellDistances cellular(double x, double y, int period, uint32_t seed);

}  // namespace painter
