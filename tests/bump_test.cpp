// The bump-mapped lights: the tables prepare builds, one light pass into the
// accumulator, the composed frame, and the fast frame against the plain one.
#include "scenes/bump.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "offline_show.h"

namespace vesk {
namespace {

using testing::OfflineShow;

// A colour picture and a displacement map whose offsets reach well outside
// the light map on every side.
void fill_relief(Images& images) {
  for (int32_t x = 0; x < 320; ++x) {
    for (int32_t y = 0; y < 240; ++y) {
      const uint32_t h = x * 2654435761u ^ y * 40503u;
      images.slot5[x * 240 + y] = (h >> 5) & 0xFFFFFF;
      const int32_t red = static_cast<int32_t>((x * 3 + y * 5 + (h & 15)) & 255);
      const int32_t green = static_cast<int32_t>((y * 2 + x + (h >> 28)) & 255);
      images.slot6[x * 240 + y] = displacement_of(red, green);
    }
  }
  images.width[5] = images.width[6] = 320;
  images.height[5] = images.height[6] = 240;
}

struct BumpFixture {
  BumpFixture() {
    fill_relief(offline.show->images);
    scene->prepare(*offline.show);
  }
  OfflineShow offline;
  std::unique_ptr<BumpScene> scene = std::make_unique<BumpScene>();
  Images& images() { return offline.show->images; }
  FrameBuffer& frame() { return offline.show->frame; }
};

uint32_t grey(int32_t level) { return static_cast<uint32_t>(level) * 0x010101u; }

TEST(BumpTables, LightMapFallsFromTheCentreToTheDimmestLevel) {
  BumpFixture f;
  struct Case {
    int32_t dx, dy, level;
  };
  for (const Case& c : std::vector<Case>{{0, 0, 255},
                                         {1, 0, 252},
                                         {0, -1, 252},
                                         {40, 0, 141},
                                         {0, 40, 141},
                                         {-100, 0, 21},
                                         {128, 0, 1},
                                         {0, -120, 4},
                                         {160, 120, 1},
                                         {-160, -120, 1}}) {
    EXPECT_EQ(f.scene->light_map(c.dx + 160, c.dy + 120), grey(c.level)) << c.dx << "," << c.dy;
  }
  int32_t lowest = 255, highest = 0;
  for (int32_t u = 0; u <= 320; ++u) {
    const int32_t level = static_cast<int32_t>(f.scene->light_map(u, 0) & 255);
    EXPECT_EQ(f.scene->light_map(u, 0), grey(level));
    lowest = std::min(lowest, level);
    highest = std::max(highest, level);
  }
  EXPECT_EQ(lowest, 1);
  EXPECT_EQ(highest, 4);
  // Everything from 128 pixels out is the dimmest level.
  for (int32_t u = 0; u <= 320; ++u) {
    for (int32_t v = 0; v <= 240; ++v) {
      const int32_t dx = u - 160, dy = v - 120;
      if (dx * dx + dy * dy >= 128 * 128) {
        ASSERT_EQ(f.scene->light_map(u, v), grey(1)) << u << "," << v;
      }
    }
  }
}

TEST(BumpTables, HueWheelSteersOneChannelAtATime) {
  BumpFixture f;
  struct Case {
    int32_t row, red, green, blue;
  };
  for (const Case& c : std::vector<Case>{{0, 255, 1, 0},
                                         {10, 255, 11, 0},
                                         {254, 255, 255, 0},
                                         {255, 255, 255, 0},
                                         {256, 254, 255, 0},
                                         {300, 210, 255, 0},
                                         {750, 0, 255, 239},
                                         {1023, 0, 0, 255},
                                         {1024, 1, 0, 255},
                                         {1535, 255, 0, 0}}) {
    const std::array<double, 3>& factors = f.scene->hue_wheel(c.row);
    EXPECT_DOUBLE_EQ(factors[0], c.red / 255.0) << c.row;
    EXPECT_DOUBLE_EQ(factors[1], c.green / 255.0) << c.row;
    EXPECT_DOUBLE_EQ(factors[2], c.blue / 255.0) << c.row;
  }
}

// A pixel, the displacement given to it, and the light-map cell it must read.
struct PassCase {
  const char* what;
  int32_t x, y;
  Displacement offset;
  int32_t u, v;
};

TEST(BumpLightPass, OffsetsOutsideTheLightMapReadColumnOrRowZero) {
  BumpFixture f;
  // A light at the centre of the grid, hue row 255 (red and green full, no
  // blue), at full brightness: red and green take the light level as is.
  const BumpScene::Light light{160, 120, 255, 90};
  const std::vector<PassCase> cases = {
      {"inside", 50, 60, {0, 0}, 270, 180},
      {"right of the map", 0, 120, {256, 0}, 0, 120},
      {"left of the map", 319, 100, {-254, 0}, 0, 140},
      {"below the map", 10, 1, {0, 254}, 310, 0},
      {"above the map", 20, 239, {0, -256}, 300, 0},
      {"both outside", 319, 239, {-254, -256}, 0, 0},
      {"last column and row inside", 0, 1, {160, 121}, 320, 240},
  };
  for (const PassCase& c : cases) f.images().slot6[c.x * 240 + c.y] = c.offset;
  f.scene->light_pass(*f.offline.show, light);
  for (const PassCase& c : cases) {
    const uint32_t level = f.scene->light_map(c.u, c.v) & 255;
    // The empty cell counts as blue 1, and blue gets nothing from this hue.
    EXPECT_EQ(f.scene->accumulator(c.x, c.y), level << 16 | level << 8 | 1) << c.what;
    if (c.u == 0 || c.v == 0) {
      EXPECT_LE(level, 4u) << c.what;
    }
  }
  // Row 0 is never lit.
  for (int32_t x = 0; x < 320; ++x) EXPECT_EQ(f.scene->accumulator(x, 0), 0u);
}

TEST(BumpLightPass, ChannelsSaturateWithoutSpillingAndDarkLightsAddNothing) {
  struct Step {
    int32_t hue, angle;
    uint32_t cell;  // the accumulator cell under the light's centre afterwards
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // Hue rows: 0 = (255, 1, 0), 1279 = (255, 0, 255), 510 = (1, 255, 0), all / 255.
  const std::vector<Case> cases = {
      {"red saturates, green counts on",
       {{0, 90, 0xFF0101}, {0, 90, 0xFF0201}, {0, 90, 0xFF0301}}},
      {"blue saturates on the first light", {{1279, 90, 0xFF00FF}, {0, 90, 0xFF01FF}}},
      {"all three lights", {{1279, 90, 0xFF00FF}, {510, 90, 0xFFFFFF}, {0, 90, 0xFFFFFF}}},
      {"angle 0 adds nothing", {{0, 0, 0x000001}, {1279, 0, 0x000001}}},
      {"angle 180 adds nothing", {{0, 180, 0x000001}, {510, 180, 0x000001}}},
      // sin 30 degrees by the show's degree factor is a hair above 0.5, so
      // 127.5 and 0.5 both round up.
      {"half brightness", {{0, 30, 0x800101}}},
  };
  for (const Case& c : cases) {
    BumpFixture f;
    const int32_t x = 100, y = 50;
    f.images().slot6[x * 240 + y] = {0, 0};
    for (const Step& step : c.steps) {
      f.scene->light_pass(*f.offline.show, {x, y, step.hue, step.angle});
      EXPECT_EQ(f.scene->accumulator(x, y), step.cell) << c.what;
    }
  }
}

TEST(BumpFrame, AnimationStartsFromPrepareAndAdvancesOncePerFrame) {
  BumpFixture f;
  f.scene->draw_frame_plain(*f.offline.show);
  EXPECT_EQ(f.scene->hue, (std::array<int32_t, 3>{10, 310, 760}));
  EXPECT_EQ(f.scene->angle, (std::array<int32_t, 3>{1, 91, 181}));
  EXPECT_EQ(f.scene->phase, (std::array<float, 4>{8, 4, 10, 6}));

  // Counters at their turning points.
  f.scene->hue = {1520, 1530, 0};
  f.scene->angle = {358, 359, 0};
  f.scene->phase = {14392, 14400, 14396, 0};
  f.scene->draw_frame_plain(*f.offline.show);
  EXPECT_EQ(f.scene->hue, (std::array<int32_t, 3>{1530, 0, 10}));
  EXPECT_EQ(f.scene->angle, (std::array<int32_t, 3>{359, 0, 1}));
  EXPECT_EQ(f.scene->phase, (std::array<float, 4>{14400, 4, 6, 6}));
}

TEST(BumpFrame, TopRowsShowThePictureAtHalfBrightnessAndTheBorderStays) {
  for (bool plain : {true, false}) {
    BumpFixture f;
    f.frame().pixels.fill(0x00ABCDEF);
    plain ? f.scene->draw_frame_plain(*f.offline.show) : f.scene->draw_frame(*f.offline.show);
    for (int32_t x = 1; x <= 638; ++x) {
      const uint32_t b = f.images().relief_colour(x / 2, 0);
      ASSERT_EQ(f.frame().at(x, 1), (b >> 1) & 0x7F7F7F) << x;
    }
    for (int32_t x = 0; x < 640; ++x) {
      ASSERT_EQ(f.frame().at(x, 0), 0x00ABCDEFu);
      ASSERT_EQ(f.frame().at(x, 479), 0x00ABCDEFu);
    }
    for (int32_t y = 0; y < 480; ++y) {
      ASSERT_EQ(f.frame().at(0, y), 0x00ABCDEFu);
      ASSERT_EQ(f.frame().at(639, y), 0x00ABCDEFu);
    }
    // The accumulator is empty again once the frame is shown.
    for (int32_t y = 0; y < 240; ++y) {
      for (int32_t x = 0; x < 320; ++x) ASSERT_EQ(f.scene->accumulator(x, y), 0u);
    }
  }
}

// Lit cells: each channel the mean of the three lights' sum and the picture.
TEST(BumpFrame, LitCellIsTheMeanOfLightAndPicture) {
  BumpFixture f;
  f.scene->draw_frame_plain(*f.offline.show);
  // Recompute one cell from the passes alone.
  BumpFixture g;
  g.scene->hue = {10, 310, 760};
  g.scene->angle = {1, 91, 181};
  // The first frame's lights: all phases 0, so X = 160 and Y = 132 + 120,
  // 121 + 120, 24 + 120.
  g.scene->light_pass(*g.offline.show, {160, 252, 10, 1});
  g.scene->light_pass(*g.offline.show, {160, 241, 310, 91});
  g.scene->light_pass(*g.offline.show, {160, 144, 760, 181});
  for (int32_t y : {1, 120, 239}) {
    for (int32_t x : {0, 160, 319}) {
      const uint32_t a = g.scene->accumulator(x, y);
      const uint32_t b = g.images().relief_colour(x, y);
      uint32_t expected = 0;
      for (int32_t shift : {16, 8, 0}) {
        expected |= ((((a >> shift) & 255) + ((b >> shift) & 255)) >> 1) << shift;
      }
      EXPECT_EQ(f.frame().at(x == 0 ? 1 : 2 * x, 2 * y), expected) << x << "," << y;
    }
  }
}

// Both versions of the fast frame (plain strips and, where the processor has
// it, AVX2 strips) against the plain frame.
TEST(BumpFrame, FastFrameMatchesThePlainOne) {
  for (bool avx2 : {false, true}) {
    BumpFixture fast, plain;
    if (fast.scene->use_avx2(avx2) != avx2) {
      EXPECT_TRUE(avx2);
      continue;  // no AVX2 on this processor
    }
    auto compare = [&](int32_t frames) {
      for (int32_t n = 0; n < frames; ++n) {
        fast.scene->draw_frame(*fast.offline.show);
        plain.scene->draw_frame_plain(*plain.offline.show);
        ASSERT_EQ(fast.frame().pixels, plain.frame().pixels) << "avx2 " << avx2 << " frame " << n;
        ASSERT_EQ(fast.scene->phase, plain.scene->phase);
        ASSERT_EQ(fast.scene->hue, plain.scene->hue);
        ASSERT_EQ(fast.scene->angle, plain.scene->angle);
      }
    };
    compare(100);
    // Later in the cycles: phases about to wrap, hues and angles near the turn.
    for (BumpFixture* f : {&fast, &plain}) {
      f->scene->phase = {14360, 14380, 14350, 14370};
      f->scene->hue = {1480, 1200, 600};
      f->scene->angle = {340, 175, 265};
    }
    compare(30);
  }
}

}  // namespace
}  // namespace vesk
