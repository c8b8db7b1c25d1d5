#pragma once
// The inner loops of the waves' fast path: the noise along a run of lattice
// columns that share one noise cell, the turbulence sums and a lattice row's
// field values. A plain, an AVX2 and a WebAssembly version of each, the same
// words out of all.

#include <cstdint>
#include <cstdlib>

#include "base/numeric.h"

namespace vesk {

// Lattice rows are padded to whole groups of eight columns.
inline constexpr int32_t kLatticeColumns = 161;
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

// One lattice row's field values: the two waves bent by each column's
// turbulence.
struct FieldRow {
  const int32_t* turbulence;  // per lattice column: the sum, whose size counts
  const int32_t* wave;        // the wave table, 1024 entries
  double row_part;            // row factor x the lattice row
  double row_offset;          // 30 x row offset factor
  double row_divisor;
  double column_divisor;
  int32_t* field;  // the field row: lattice column u at 2u
};

// The product of the two bent waves at lattice column u with turbulence
// n >= 0 (below 4096 with any number of octaves, so the indices stay far
// inside the 32-bit range).
inline int32_t bent_waves(const FieldRow& r, int32_t u, int32_t n) {
  const int32_t row_index = nearest(r.row_part + n / r.row_divisor - r.row_offset) & 1023;
  const int32_t column_index = nearest(n / r.column_divisor - 4 * u + 50) & 1023;
  return std::abs(r.wave[column_index] * r.wave[row_index]) >> 8;
}

struct WaveKernels {
  // noise[u] for u in [begin, end); may write up to the next multiple of eight
  // past begin (the row is padded, and later runs overwrite it).
  void (*noise_run)(const NoiseCorners& corners, const NoiseColumns& columns, int32_t begin,
                    int32_t end, int32_t* noise);
  // sum[u] := nearest(sum[u] + noise[u] x weight) for all padded columns.
  void (*add_octave)(int32_t* sum, const int32_t* noise, double weight);
  // The field values of lattice columns 0 .. kLatticeColumns - 1 of a row.
  void (*field_row)(const FieldRow& row);
};

WaveKernels plain_wave_kernels();
WaveKernels avx2_wave_kernels();
// WebAssembly's 128-bit vectors; the plain kernels where there are none.
WaveKernels simd128_wave_kernels();

}  // namespace vesk
