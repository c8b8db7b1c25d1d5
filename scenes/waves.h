#pragma once
// Scene: two sine waves bent by drifting fixed-point turbulence.

#include <array>
#include <cstdint>

#include "base/scene.h"
#include "base/show.h"
#include "scenes/waves_kernels.h"

namespace vesk {

class WavesScene final : public Scene {
 public:
  // The noise lattice, and the field it is filled in to.
  static constexpr int32_t kLatticeRows = 121;
  static constexpr int32_t kLatticeColumns = vesk::kLatticeColumns;
  static constexpr int32_t kFieldRows = 241;
  static constexpr int32_t kFieldColumns = 321;

  // How lattice points become noise coordinates and wave indices.
  struct FieldParameters {
    int32_t x_shift = 0;
    int32_t y_shift = 0;
    int32_t time_factor = 0;
    int32_t octave_count = 0;
    int32_t row_factor = 0;
    int32_t row_divisor = 1;
    int32_t row_offset_factor = 0;
    int32_t column_divisor = 1;
  };

  // A gradient of the noise: each component -1024 or 0.
  struct Gradient {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
  };

  // Sets the field parameters, reads the wave table, seeds the random
  // generator from the clock and draws the noise tables.
  void prepare(Show& show) override;
  // The scene's palette ramp.
  void enter(Show& show) override;
  void draw_pass(Show& show, Phase phase) override;
  void advance_pass(Show& show, Phase phase) override;
  // The clock's reading the noise tables were drawn from.
  void save(StateWriter& out, bool running) const override;
  void restore(StateReader& in, Show& show, bool running) override;
  // The draw step of one pass: the time from a fresh clock reading, then the
  // frame.
  void draw_frame(Show& show);

  // The whole frame for time t (ms), every drawable pixel written, with the
  // fastest inner loops this processor has, or with the ones given.
  void draw(Show& show, int32_t t);
  void draw(Show& show, int32_t t, const WaveKernels& kernels);
  // The same, step by step as the algorithm reads: clear, every lattice point
  // through turbulence(), the fills, and every pixel through plot(). The
  // reference the fast path above must match.
  void draw_plain(Show& show, int32_t t);

  // Gradient noise at fixed-point (x, y, z), 10 fraction bits: -2048..2047.
  int32_t noise(int32_t x, int32_t y, int32_t z) const;
  // The sum of `octaves` octaves of noise, each at double the frequency and
  // half the weight: >= 0.
  int32_t turbulence(int32_t x, int32_t y, int32_t z, int32_t octaves) const;

  const FieldParameters& parameters() const { return parameters_; }
  int32_t wave(int32_t i) const { return wave_[i]; }
  int32_t permutation(int32_t i) const { return permutation_[i]; }
  const Gradient& gradient(int32_t i) const { return gradient_[i]; }
  int32_t field(int32_t row, int32_t column) const { return field_[row][column]; }

 private:
  // One noise coordinate split into its lattice cell and its fraction.
  struct Axis {
    int32_t cell0;
    int32_t cell1;
    int32_t fraction0;
    int32_t fraction1;
    int32_t ease;
  };
  static Axis axis(int32_t c);

  // Seeds `random` from `seed` and draws the noise tables.
  void build_noise_tables(Random& random, double seed);
  void fill_lattice(int32_t t);
  void fill_lattice_fast(int32_t t, const WaveKernels& kernels);
  void fill_in_field();
  int32_t field_value(int32_t i, int32_t u, int32_t n) const;
  // What lattice row i's field values are made of.
  FieldRow field_row(int32_t i, const int32_t* turbulence, int32_t* field) const;

  FieldParameters parameters_;
  double noise_seed_ = 0.0;
  std::array<int32_t, 1024> wave_{};
  std::array<int32_t, 514> permutation_{};
  std::array<Gradient, 514> gradient_{};
  std::array<std::array<int32_t, kFieldColumns>, kFieldRows> field_{};
  // The fast path's working rows: noise and turbulence along one lattice row,
  // and the x part of the noise along every row, per octave.
  static constexpr int32_t kFastOctaves = 4;
  using PaddedRow = std::array<int32_t, kPaddedColumns>;
  PaddedRow row_noise_{};
  PaddedRow row_turbulence_{};
  std::array<PaddedRow, kFastOctaves> x_cells_{};
  std::array<PaddedRow, kFastOctaves> x_fraction0_{};
  std::array<PaddedRow, kFastOctaves> x_fraction1_{};
  std::array<PaddedRow, kFastOctaves> x_ease_{};
};

}  // namespace vesk
