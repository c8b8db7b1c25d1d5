// The rotozoom: its tables, the centre pixel, the wrap of negative texture
// coordinates, and the fast paths against the plain one.
#include "scenes/rotozoom.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "base/processor.h"
#include "offline_show.h"
#include "synthetic_pictures.h"

namespace vesk {
namespace {

using testing::OfflineShow;

// One prepared scene for all tests: the polar table is the heavy part.
class Rotozoom : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prepared_offline = new OfflineShow;
    prepared = new RotozoomScene;
    prepared->prepare(*prepared_offline->show);
  }
  static void TearDownTestSuite() {
    delete prepared;
    delete prepared_offline;
  }
  Show& show() { return *offline.show; }
  // Texel (column, row) holds the colour 0x01CCRR, so a pixel tells where it
  // read the texture.
  void coded_texture() {
    for (int32_t column = 0; column < 256; ++column) {
      for (int32_t row = 0; row < 256; ++row) {
        show().images.slot7[column * 256 + row] = static_cast<uint32_t>(0x10000 | column << 8 | row);
      }
    }
  }
  static uint32_t texel(int32_t column, int32_t row) {
    return static_cast<uint32_t>(0x10000 | column << 8 | row);
  }
  static OfflineShow* prepared_offline;
  static RotozoomScene* prepared;
  OfflineShow offline;
};
OfflineShow* Rotozoom::prepared_offline = nullptr;
RotozoomScene* Rotozoom::prepared = nullptr;

TEST_F(Rotozoom, PrepareFillsTheTurnTablesAndEveryPixelsPolarPosition) {
  EXPECT_EQ(prepared->sine(0), 0.0);
  EXPECT_EQ(prepared->cosine(0), 1.0);
  // One turn in 511 steps of 2 x 3.141593 / 511: entry 511 is a hair past it.
  EXPECT_NEAR(prepared->sine(511), 0.0, 1e-6);
  EXPECT_NEAR(prepared->cosine(511), 1.0, 1e-12);
  EXPECT_NEAR(prepared->sine(128), 1.0, 1e-4);

  const double quarter_turn = 7333.858969000759;  // 90 x 256 / 3.141593
  EXPECT_EQ(prepared->angle(320, 240), quarter_turn);
  EXPECT_EQ(prepared->angle(400, 240), quarter_turn);
  EXPECT_NEAR(prepared->angle(320, 300) - quarter_turn, 128.0, 1e-3);  // straight down
  EXPECT_NEAR(prepared->angle(0, 240) - quarter_turn, 256.0, 1e-3);    // straight left
  EXPECT_NEAR(prepared->angle(320, 0) - quarter_turn, -128.0, 1e-3);   // straight up
  EXPECT_EQ(prepared->distance(320, 240), 0.0);
  EXPECT_EQ(prepared->distance(323, 244), 1.0);
  EXPECT_EQ(prepared->distance(0, 0), 80.0);
  // The lower half is read from the rows it mirrors: every pixel's distance
  // is its own.
  int32_t wrong = 0;
  for (int32_t y = 0; y < kScreenHeight; ++y) {
    for (int32_t x = 0; x < kScreenWidth; ++x) {
      const double dx = x - 320, dy = y - 240;
      if (prepared->distance(x, y) != std::sqrt(dx * dx + dy * dy) / 5.0) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// At the centre the distance is 0, so it shows texel (nearest(k / 2),
// nearest(k / 4)), halves to even, negative values wrapping into 0..255.
TEST_F(Rotozoom, CentrePixelShowsTheDriftAlone) {
  coded_texture();
  const struct {
    int32_t k, column, row;
  } cases[] = {
      {0, 0, 0},       {3, 2, 1},       {5, 2, 1},     {-1, 0, 0},
      {-2, 255, 0},    {-6, 253, 254},  {1026, 1, 0},  {-1000, 12, 6},
  };
  for (const auto& c : cases) {
    prepared->draw(show(), c.k);
    EXPECT_EQ(show().frame.at(320, 240), texel(c.column, c.row)) << c.k;
  }
}

// Pixels whose u or v come out negative read columns and rows from the top
// end: the low 8 bits of the two's-complement value.
TEST_F(Rotozoom, NegativeTexturePositionsWrapInto0To255) {
  coded_texture();
  prepared->draw(show(), 0);
  const struct {
    int32_t x, y;
    int32_t u, v;  // at k = 0, zoom 1.8
  } cases[] = {
      {320, 280, -13, -7},  // angle step 294, distance 8
      {340, 240, -3, 6},    // angle step 166, distance 4
      {300, 240, 3, -6},    // angle step 422, distance 4
      {330, 250, -5, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show().frame.at(c.x, c.y), texel(c.u & 255, c.v & 255)) << c.x << "," << c.y;
  }
}

TEST_F(Rotozoom, EveryDrawablePixelIsOverwrittenAndTheBorderIsLeft) {
  show().images.slot7.fill(0x123456);
  show().frame.fill_rectangle(1, 1, 638, 478, 255, 255, 255);
  prepared->draw(show(), 777);
  for (int32_t y = 0; y < kScreenHeight; ++y) {
    for (int32_t x = 0; x < kScreenWidth; ++x) {
      const bool border = x == 0 || x == 639 || y == 0 || y == 479;
      ASSERT_EQ(show().frame.at(x, y), border ? 0u : 0x123456u) << x << "," << y;
    }
  }
}

TEST_F(Rotozoom, TimeCounterTakesTheFirstReadingInWholeSeconds) {
  const struct {
    double t1, t2;
    int32_t k;
  } cases[] = {
      {0.0, 0.0, 0},
      {1000 / 60.0, 1000 / 60.0, 1665},  // (16666.67 - 17) / 10 = 1664.97
      {16.5, 16.5, 1648},                // (16500 - 16) / 10 = 1648.4
      {0.5, 0.51, 51},                   // (510 - 0) / 10
      {1.5, 1.5, 150},                   // (1500 - 2) / 10 = 149.8
  };
  for (const auto& c : cases) EXPECT_EQ(RotozoomScene::time_counter(c.t1, c.t2), c.k) << c.t1;
}

TEST_F(Rotozoom, DrawStepReadsTheClockForTheTimeCounter) {
  testing::fill_synthetic_pictures(show().images);
  auto expected = std::make_unique<OfflineShow>();
  expected->show->images.slot7 = show().images.slot7;
  for (int32_t i = 0; i < 1000; ++i) offline.clock.count_present();
  prepared->draw_frame(show());
  prepared->draw(*expected->show, 1665);
  EXPECT_EQ(show().frame.pixels, expected->show->frame.pixels);
}

TEST_F(Rotozoom, FastPathsDrawTheSameFramesAsThePlainOne) {
  testing::fill_synthetic_pictures(show().images, 5);
  auto plain = std::make_unique<OfflineShow>();
  plain->show->images.slot7 = show().images.slot7;
  std::vector<int32_t> counters;
  for (int32_t frame = 0; frame < 60; ++frame) counters.push_back(frame * 173 - 3000);
  // Far from 0, and beyond the fast paths' range where the plain path takes over.
  for (int32_t k : {(1 << 30) - 1, -(1 << 30) + 1, 1 << 30, INT32_MAX, INT32_MIN}) {
    counters.push_back(k);
  }
  for (int32_t k : counters) {
    prepared->draw_plain(*plain->show, k);
    prepared->draw(show(), k);
    ASSERT_EQ(show().frame.pixels, plain->show->frame.pixels) << "k = " << k;
    if (k > -(1 << 30) && k < (1 << 30)) {
      show().frame.clear();
      draw_rotozoom_scalar(prepared->fast_frame(show(), k));
      ASSERT_EQ(show().frame.pixels, plain->show->frame.pixels) << "scalar, k = " << k;
    }
  }
}

// The fast paths step each pixel's table index by k from nearest(angle),
// which is exact only for angles clear of a half step: angle + k rounds to a
// double by less than that clearance for every k they take.
TEST_F(Rotozoom, OnlyAnglesClearOfAHalfStepTurnByWholeSteps) {
  const double tiny = std::ldexp(1.0, -30);
  const struct {
    double angle;
    bool clear;
  } cases[] = {
      {7000.25, true},
      {7000.0, true},
      {7000.75, true},
      {7000.5, false},                             // k = 1: 7001.5 rounds to 7002
      {7001.5 - tiny, false},                      // + 2^29 rounds up onto the half step
      {7001.5 + tiny, false},
      {7000.5 + std::ldexp(1.0, -19), true},
      {7000.5 - std::ldexp(1.0, -19), true},
      {7333.858969000759, true},                   // the centre's angle
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RotozoomScene::steps_with_k(c.angle), c.clear) << c.angle;
  }
  // Why the clearance: these two round differently from their angle.
  EXPECT_NE(nearest(7000.5 + 1), nearest(7000.5) + 1);
  EXPECT_NE(nearest((7001.5 - tiny) + (1 << 29)), nearest(7001.5 - tiny) + (1 << 29));
  // And for angles that are clear, every k in range agrees.
  std::mt19937 random(3);
  std::uniform_real_distribution<double> angles(7077.0, 7590.0);
  for (int32_t n = 0; n < 20000; ++n) {
    double angle = angles(random);
    // Half of them hug a half step from either side.
    if (n % 2 == 1) angle = std::floor(angle) + 0.5 + (n % 4 == 1 ? 1 : -1) * std::ldexp(1.0, -19);
    const int32_t k = static_cast<int32_t>(random() % (1u << 31)) - (1 << 30) + 1;
    ASSERT_TRUE(RotozoomScene::steps_with_k(angle)) << angle;
    ASSERT_EQ(nearest(angle + k) & 511, (nearest(angle) + k) & 511) << angle << " + " << k;
  }
}

// Pixels listed as exact are drawn from their angles, whatever the table of
// steps says for them, by every fast path.
TEST_F(Rotozoom, FastPathsDrawTheExactPixelsFromTheirAngles) {
  testing::fill_synthetic_pictures(show().images, 9);
  auto plain = std::make_unique<OfflineShow>();
  plain->show->images.slot7 = show().images.slot7;
  const int32_t k = 4321;
  prepared->draw_plain(*plain->show, k);
  // A wrong step for every pixel; the listed ones must come out right anyway.
  std::vector<uint16_t> wrong(kScreenPixels, 77);
  std::vector<int32_t> exact;
  std::vector<double> angles;
  for (int32_t y = 1; y <= 478; y += 7) {
    for (int32_t x = 1; x <= 638; x += 3) {
      exact.push_back(y * kScreenWidth + x);
      angles.push_back(RotozoomScene::angle(x, y));
    }
  }
  std::vector<void (*)(const RotozoomFrame&)> paths = {draw_rotozoom_scalar};
  if (processor_has_avx2()) paths.push_back(draw_rotozoom_avx2);
  for (auto draw : paths) {
    RotozoomFrame frame = prepared->fast_frame(show(), k);
    frame.turn = wrong.data();
    frame.exact = exact.data();
    frame.exact_angle = angles.data();
    frame.exact_count = static_cast<int32_t>(exact.size());
    show().frame.clear();
    draw(frame);
    for (int32_t i : exact) ASSERT_EQ(show().frame.pixels[i], plain->show->frame.pixels[i]) << i;
  }
  // The real table needs few such pixels, if any.
  EXPECT_LT(prepared->exact_pixel_count(), 100);
}

}  // namespace
}  // namespace vesk
