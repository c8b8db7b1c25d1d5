#pragma once
// Scene: a relief picture lit by three moving coloured lights.

#include <array>
#include <cstdint>
#include <memory>

#include "base/scene.h"
#include "base/show.h"
#include "scenes/bump_strip.h"

namespace vesk {

class BumpScene final : public Scene {
 public:
  static constexpr int32_t kWidth = 320;   // the picture and the accumulator
  static constexpr int32_t kHeight = 240;
  static constexpr int32_t kLightMapWidth = 321;   // offsets -160..160
  static constexpr int32_t kLightMapHeight = 241;  // offsets -120..120
  static constexpr int32_t kTableDegrees = 14400;  // the phases run 0..14400 degrees
  static constexpr int32_t kHueRows = 1536;
  static constexpr int32_t kLights = 3;

  // Builds the light map, the sine and cosine tables and the hue wheel
  // (unless they are borrowed), and sets the hue counters and brightness
  // angles to their starting values.
  void prepare(Show& show) override;
  void borrow_tables(const Scene& prepared) override;
  void draw_pass(Show& show, Phase phase) override;
  void advance_pass(Show& show, Phase phase) override;
  void save(StateWriter& out, bool running) const override;
  void restore(StateReader& in, Show& show, bool running) override;
  // One frame into the frame buffer.
  void draw_frame(Show& show);
  // The same frame, step by step as the effect is defined (clear, three light
  // passes into the accumulator, compose): the reference draw_frame must match.
  void draw_frame_plain(Show& show);

  // Where a light stands and how it shines during one light pass.
  struct Light {
    int32_t x = 0;
    int32_t y = 0;
    int32_t hue = 0;    // row of the hue wheel
    int32_t angle = 0;  // brightness angle, degrees
  };
  // Draws with the AVX2 strips when wanted and the processor has them (prepare
  // asks for them); returns whether they are in use.
  bool use_avx2(bool wanted);

  // Adds one light to the accumulator, as the plain frame does for each light.
  void light_pass(const Show& show, const Light& light);

  // The grey light level at offset (u - 160, v - 120) from a light's centre.
  uint32_t light_map(int32_t u, int32_t v) const {
    return tables_->light_levels[v * kLightMapWidth + u] * 0x010101u;
  }
  double sine(int32_t degrees) const { return tables_->sine[degrees]; }
  double cosine(int32_t degrees) const { return tables_->cosine[degrees]; }
  // Red, green and blue factors 0..1 of one hue row.
  const std::array<double, 3>& hue_wheel(int32_t row) const { return tables_->hue_wheel[row]; }
  // A cell of the plain frame's accumulator, made at its first use: the fast
  // frame needs none.
  uint32_t& accumulator(int32_t x, int32_t y) {
    if (accumulator_ == nullptr) accumulator_ = std::make_unique<Accumulator>();
    return (*accumulator_)[y * kWidth + x];
  }

  // The animation state, advanced once per drawn frame and never reset.
  std::array<float, 4> phase{};
  std::array<int32_t, kLights> hue{};
  std::array<int32_t, kLights> angle{};

 private:
  // Positions, hues and angles for this frame's light passes; advances the
  // animation state as a frame does.
  std::array<Light, kLights> step_lights();
  static float brightness(int32_t angle);
  void advance_phases();

  // What prepare builds; never changed afterwards, so other shows may read it.
  struct Tables {
    // All three lights see the same light map, a grey at each cell, so they
    // share one layer of its levels, [v][u], with room for reading 32 bits
    // at the last.
    std::array<uint8_t, kLightMapWidth * kLightMapHeight + 3> light_levels{};
    std::array<double, kTableDegrees + 1> sine{};
    std::array<double, kTableDegrees + 1> cosine{};
    std::array<std::array<double, 3>, kHueRows> hue_wheel{};
  };

  std::unique_ptr<Tables> own_;
  const Tables* tables_ = nullptr;
  std::array<std::array<uint32_t, 256>, kLights> additions_{};  // this frame's, in fields
  LightStripFunction light_strip_ = light_strip;
  using Accumulator = std::array<uint32_t, kWidth * kHeight>;  // [y][x], empty between frames
  std::unique_ptr<Accumulator> accumulator_;
};

}  // namespace vesk
