// The textured ball: its ramps, the glow that streams out from the centre,
// the row smoothing, the texture offset, and the fast path against the plain.
#include "scenes/ball.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "offline_show.h"
#include "synthetic_pictures.h"

namespace vesk {
namespace {

using testing::OfflineShow;

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

struct BallShow {
  BallShow() { scene->prepare(*offline.show); }
  Show& show() { return *offline.show; }
  OfflineShow offline;
  std::unique_ptr<BallScene> scene = std::make_unique<BallScene>();
};

// Pictures with nothing on them but one texel: the map's centre (127, 127),
// the one cell (160, 120) reads, points at glyph (0x80, 0x30) (blue 0x40 taken
// twice, green 0x30); everything else lies off the ball.
void single_bright_texel(Images& images, int32_t glyph) {
  images.slot1.fill(0xFF0000);
  images.slot1[127 * 256 + 127] = 0x003040;
  images.slot2[0x30 * 256 + 0x80] = static_cast<uint8_t>(glyph);
}

TEST(Ball, PrepareBuildsTheOrangeRampAndTheWhiteRamp) {
  BallShow ball;
  const PaletteRamps& ramps = ball.show().ramps;
  EXPECT_EQ(ramps[1][0], 0u);
  EXPECT_EQ(ramps[1][128], rgb(166, 40, 18));
  EXPECT_EQ(ramps[1][255], rgb(252, 79, 25));
  EXPECT_EQ(ramps[2][50], rgb(204, 0, 51));
  EXPECT_EQ(ramps[2][51], rgb(208, 2, 52));
  EXPECT_EQ(ramps[2][255], 0xFFFFFFu);
}

TEST(Ball, CentreCellSamplesItselfGlowingAt1_7TimesItsTexel) {
  const struct {
    int32_t texel;
    int32_t glow;
  } cases[] = {{0, 0}, {5, 8}, {10, 17}, {15, 26}, {25, 42}, {100, 170}, {255, 434}};
  for (const auto& c : cases) {
    BallShow ball;
    single_bright_texel(ball.show().images, c.texel);
    ball.scene->draw(ball.show(), 0);
    EXPECT_EQ(ball.scene->glow(160, 120), c.glow) << c.texel;
  }
}

// With only the centre lit, the cells beside it sample themselves and stay
// dark, so row 120 shows the centre's colour halved outwards step by step,
// halves to even. The glow of 434 is limited to entry 255 of both ramps.
TEST(Ball, RowsAreSmoothedOutwardsFromTheCentreColumn) {
  BallShow ball;
  single_bright_texel(ball.show().images, 255);
  ball.scene->draw(ball.show(), 0);
  const FrameBuffer& frame = ball.show().frame;
  // Centre: ((252 + 255) / 2, (79 + 255) / 2, (25 + 255) / 2). Dark cells are
  // (4 / 2, 0, 1 / 2) = (2, 0, 0).
  const uint32_t expected[] = {rgb(253, 167, 140), rgb(128, 84, 70), rgb(65, 42, 35),
                               rgb(34, 21, 18)};
  for (int32_t step = 0; step < 4; ++step) {
    for (int32_t side : {-1, 1}) {
      const int32_t x = 160 + side * step;
      for (int32_t dy = 0; dy < 2; ++dy) {
        for (int32_t dx = 0; dx < 2; ++dx) {
          EXPECT_EQ(frame.at(2 * x + dx, 240 + dy), expected[step]) << x;
        }
      }
    }
  }
  // The next row down starts dark and stays dark.
  EXPECT_EQ(frame.at(320, 242), rgb(2, 0, 0));
}

// Every cell holds the decayed sum of its own texel and the glow of the cell
// it samples, as that cell ended the frame: so every sample was taken after
// the sampled cell was finished. Cells off the ball hold pure glow.
TEST(Ball, EveryCellGlowsFromACellNearerTheCentreFinishedBeforeIt) {
  BallShow ball;
  testing::fill_synthetic_pictures(ball.show().images);
  // A second frame, so the texture offset is not 0.
  ball.scene->draw(ball.show(), 0);
  ball.scene->draw(ball.show(), 77);
  const Images& images = ball.show().images;
  const float fx = std::cos(0 * 0.02617994166666667) * 80;
  const float fy = std::sin(0 * 0.02094395333333333) * 80;
  int32_t lit_off_ball = 0;
  for (int32_t y = 1; y < 240; ++y) {
    for (int32_t x = 1; x < 320; ++x) {
      int32_t source = 0;
      const int32_t u = 2 * x - 193;
      const int32_t v = 2 * y - 113;
      if (u >= 0 && u < 256 && v >= 0 && v < 256 && (images.ball_map(u, v) & 0xFF0000) == 0) {
        const uint32_t m = images.ball_map(u, v);
        source = images.ball_glyphs(nearest(2.0 * m + fx) & 255,
                                    nearest(((m >> 8) & 255) + static_cast<double>(fy)) & 255);
      }
      const int32_t ax = nearest(0.95 * x + 8);
      const int32_t ay = nearest(0.95 * y + 6);
      const int32_t sampled = ax == x && ay == y ? source : ball.scene->glow(ax, ay);
      ASSERT_EQ(ball.scene->glow(x, y), nearest((source + sampled) * 0.85)) << x << "," << y;
      if (source == 0 && sampled > 0) ++lit_off_ball;
    }
  }
  EXPECT_GT(lit_off_ball, 1000);  // the rays reach well beyond the ball
}

TEST(Ball, TextureOffsetStartsAtZeroAndFollowsThePhaseOfTheFrameBefore) {
  BallShow ball;
  Images& images = ball.show().images;
  single_bright_texel(images, 10);
  // Frame 1 reads with offset (0, 0): glyph (0x80, 0x30). Frame 2 reads with
  // the offset of k = 0, (80, 0): glyph (0xD0, 0x30).
  images.slot2[0x30 * 256 + 0xD0] = 100;
  EXPECT_EQ(ball.scene->offset_x(), 0.0f);
  EXPECT_EQ(ball.scene->offset_y(), 0.0f);
  ball.scene->draw(ball.show(), 0);
  EXPECT_EQ(ball.scene->glow(160, 120), 17);
  EXPECT_EQ(ball.scene->offset_x(), 80.0f);
  EXPECT_EQ(ball.scene->offset_y(), 0.0f);
  ball.scene->draw(ball.show(), 100);
  EXPECT_EQ(ball.scene->glow(160, 120), 170);
  // Kept in single precision.
  EXPECT_EQ(ball.scene->offset_x(), static_cast<float>(std::cos(100 * 0.02617994166666667) * 80));
  EXPECT_EQ(ball.scene->offset_y(), static_cast<float>(std::sin(100 * 0.02094395333333333) * 80));
}

TEST(Ball, DrawStepClearsWhatTheCellsDoNotCover) {
  BallShow ball;
  ball.show().frame.fill_rectangle(1, 1, 638, 478, 255, 255, 255);
  ball.scene->draw_frame(ball.show());
  const FrameBuffer& frame = ball.show().frame;
  for (int32_t y = 0; y < kScreenHeight; ++y) {
    ASSERT_EQ(frame.at(0, y), 0u);
    ASSERT_EQ(frame.at(1, y), 0u) << y;
    ASSERT_EQ(frame.at(639, y), 0u);
  }
  for (int32_t x = 0; x < kScreenWidth; ++x) {
    ASSERT_EQ(frame.at(x, 1), 0u) << x;
    ASSERT_EQ(frame.at(x, 479), 0u);
  }
  // Empty pictures: every cell shows the dark ends of the two ramps.
  EXPECT_EQ(frame.at(2, 2), rgb(2, 0, 0));
  EXPECT_EQ(frame.at(638, 478), rgb(2, 0, 0));
}

TEST(Ball, PhaseCounterTakesTheFirstReadingInWholeSeconds) {
  const struct {
    double t1, t2;
    int32_t k;
  } cases[] = {
      {0.0, 0.0, 0},
      {1000 / 60.0, 1000 / 60.0, 1110},  // (16666.67 - 17) / 15 = 1109.98
      {16.5, 16.5, 1099},                // (16500 - 16) / 15 = 1098.93
      {17.5, 17.5, 1165},                // (17500 - 18) / 15 = 1165.47
      {2.0, 2.0225, 135},                // (2022.5 - 2) / 15 = 134.83
  };
  for (const auto& c : cases) EXPECT_EQ(BallScene::phase_counter(c.t1, c.t2), c.k) << c.t1;
}

TEST(Ball, FastPathDrawsTheSameFramesAsThePlainOne) {
  BallShow fast;
  BallShow plain;
  for (uint32_t seed : {0u, 7u}) {
    testing::fill_synthetic_pictures(fast.show().images, seed);
    testing::fill_synthetic_pictures(plain.show().images, seed);
    for (int32_t frame = 0; frame < 40; ++frame) {
      const int32_t k = frame * 37 - 300;
      // Some frames start from offsets that lie exactly halfway.
      if (frame % 10 == 9) {
        const float fx = frame % 20 == 9 ? 40.5f : -3.5f;
        const float fy = frame % 20 == 9 ? -0.5f : 79.5f;
        fast.scene->set_offset(fx, fy);
        plain.scene->set_offset(fx, fy);
      }
      fast.scene->draw(fast.show(), k);
      plain.scene->draw_plain(plain.show(), k);
      ASSERT_EQ(fast.show().frame.pixels, plain.show().frame.pixels) << "k = " << k;
      ASSERT_EQ(fast.scene->offset_x(), plain.scene->offset_x());
      ASSERT_EQ(fast.scene->offset_y(), plain.scene->offset_y());
    }
  }
}

}  // namespace
}  // namespace vesk
