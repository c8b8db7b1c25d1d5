#pragma once
// The inner loops of the waves' fast path: the noise along a run of lattice
// columns that share one noise cell, and the turbulence sums. A plain and an
// AVX2 version of each, the same words out of both.

#include <cstdint>

namespace vesk {

// Lattice rows are padded to whole groups of eight columns.
inline constexpr int32_t kPaddedColumns = 168;

// What stays the same along a run: the x gradient component of each of the
// eight corners (x0 y0 z0, x1 y0 z0, x0 y1 z0, x1 y1 z0, then the same at
// z1), the y and z parts of their dot products, and the y and z eases.
struct NoiseCorners {
  uint32_t gx[8];
  uint32_t rest[8];
  uint32_t sy;
  uint32_t sz;
};

// The x fractions and eases of one octave along a row.
struct NoiseColumns {
  const int32_t* fraction0;
  const int32_t* fraction1;
  const int32_t* ease;
};

struct WaveKernels {
  // noise[u] for u in [begin, end); may write up to the next multiple of eight
  // past begin (the row is padded, and later runs overwrite it).
  void (*noise_run)(const NoiseCorners& corners, const NoiseColumns& columns, int32_t begin,
                    int32_t end, int32_t* noise);
  // sum[u] := nearest(sum[u] + noise[u] x weight) for all padded columns.
  void (*add_octave)(int32_t* sum, const int32_t* noise, double weight);
};

WaveKernels plain_wave_kernels();
WaveKernels avx2_wave_kernels();

}  // namespace vesk
