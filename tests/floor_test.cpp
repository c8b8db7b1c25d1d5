// The checkerboard floor: its grid, colours, projection, motion and wrap,
// the triangle rasteriser and the reflection.
#include "scenes/floor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>

namespace vesk {
namespace {

constexpr uint32_t kPink = 0xFF0080;    // 255, 0, 128
constexpr uint32_t kPurple = 0x9B0073;  // 155, 0, 115

uint32_t base_colour(const FloorQuad& q) {
  return (static_cast<uint32_t>(q.red) << 16) | (static_cast<uint32_t>(q.green) << 8) |
         static_cast<uint32_t>(q.blue);
}

struct FloorFixture : ::testing::Test {
  std::unique_ptr<Floor> floor = std::make_unique<Floor>();
  std::unique_ptr<FrameBuffer> frame = std::make_unique<FrameBuffer>();
  void SetUp() override { floor->prepare_floor(); }
};

TEST_F(FloorFixture, PointsRunAlongTheRowsFromNearLeftToFarRight) {
  const struct {
    int32_t number;
    double x, z;
  } cases[] = {{1, -26, -6}, {53, 26, -6}, {54, -26, -5}, {557, 0, 4}, {1113, 26, 14}};
  for (const auto& c : cases) {
    const FloorPoint& p = floor->point(c.number);
    EXPECT_EQ(p.x, c.x) << c.number;
    EXPECT_EQ(p.y, 4.0) << c.number;
    EXPECT_EQ(p.z, c.z) << c.number;
  }
}

TEST_F(FloorFixture, QuadsSkipTheLastPointOfEachRowAndMakeACheckerboard) {
  const struct {
    int32_t number;
    int32_t a;
    uint32_t colour;
  } cases[] = {{1, 1, kPink},     {2, 2, kPurple},   {52, 52, kPurple},
               {53, 54, kPurple}, {54, 55, kPink},   {1040, 1059, kPink}};
  for (const auto& c : cases) {
    const FloorQuad& q = floor->quad(c.number);
    EXPECT_EQ(q.a, c.a) << c.number;
    EXPECT_EQ(q.b, c.a + 1) << c.number;
    EXPECT_EQ(q.c, c.a + 53) << c.number;
    EXPECT_EQ(q.d, c.a + 54) << c.number;
    EXPECT_EQ(base_colour(q), c.colour) << c.number;
  }
  // Neighbours differ in both directions, all over the grid.
  for (int32_t row = 0; row < 20; ++row) {
    for (int32_t column = 0; column < 52; ++column) {
      const FloorQuad& q = floor->quad(1 + row * 52 + column);
      ASSERT_EQ(q.a, 1 + row * 53 + column);
      ASSERT_EQ(base_colour(q), (row + column) % 2 == 0 ? kPink : kPurple) << row << "," << column;
    }
  }
}

TEST_F(FloorFixture, ProjectsWithTheCameraOffsetBeforeMoving) {
  floor->set_camera(0.0, 0.0, 1, 0.0);
  floor->advance_floor(*std::make_unique<Random>(), 0.0);
  // Nearest row: depth 0.4, 330 rows down; farthest: depth 2.4.
  EXPECT_EQ(floor->point(1).sx, -1205.0);
  EXPECT_EQ(floor->point(1).sy, 330.0);
  EXPECT_NEAR(floor->point(1113).sx, 387.5, 1e-9);
  EXPECT_NEAR(floor->point(1113).sy, 155.0, 1e-9);
  EXPECT_EQ(floor->offset_z(), 0.08);

  // The next projection sees the moved camera: depth (0.08 + 14) / 10 + 1.
  floor->advance_floor(*std::make_unique<Random>(), 0.0);
  EXPECT_NEAR(floor->point(1113).sy, 4.0 / 2.408 * 21.0 + 120.0, 1e-12);
}

TEST_F(FloorFixture, MovesByTheModeAndWrapsWithinOnePeriod) {
  const double s = 0.08;
  const double limit = 2.0 - s;
  const struct {
    int32_t mode;
    double x, z;                    // before
    double expected_x, expected_z;  // after one advance
  } cases[] = {
      {1, 0.0, 0.0, 0.0, s},          {1, 0.0, 1.92, 0.0, 0.0},  // past 1.92 jumps to 0
      {2, 0.5, 0.0, 0.5, limit},                                   // below 0 jumps to 1.92
      {2, 0.5, 1.0, 0.5, 1.0 - s},    {3, 0.05, 1.0, limit, 1.0},
      {4, 1.9, 0.5, 0.0, 0.5},        {5, 1.0, 1.0, 1.0 - s, 1.0 + s},
      {6, 1.0, 1.0, 1.0 - s, 1.0 - s}, {7, 1.0, 1.0, 1.0 + s, 1.0 + s},
      {8, 1.0, 1.0, 1.0 + s, 1.0 - s}, {7, 1.9, 1.9, 0.0, 0.0},
      {6, 0.0, 0.0, limit, limit},
  };
  Random random;
  for (const auto& c : cases) {
    floor->set_camera(c.x, c.z, c.mode, 5000.0);
    floor->advance_floor(random, 5000.0);
    EXPECT_EQ(floor->motion_mode(), c.mode);
    EXPECT_DOUBLE_EQ(floor->offset_x(), c.expected_x) << "mode " << c.mode << " x " << c.x;
    EXPECT_DOUBLE_EQ(floor->offset_z(), c.expected_z) << "mode " << c.mode << " z " << c.z;
  }
}

TEST_F(FloorFixture, ChangesModeEveryEightSecondsAndOnTab) {
  Random random;
  random.seed_random(1234);
  Random expected = random;

  // The mode time starts at 0, so the first call in the show always picks.
  floor->advance_floor(random, 101000.0);
  EXPECT_EQ(floor->motion_mode(), expected.random_integer(1, 8));
  EXPECT_EQ(floor->mode_time(), 101000.0);

  floor->advance_floor(random, 108999.0);
  EXPECT_EQ(random.state(), expected.state());  // not due yet: no draw

  // Tab draws a mode without touching the clock of the automatic change.
  floor->new_motion_mode(random);
  EXPECT_EQ(floor->motion_mode(), expected.random_integer(1, 8));
  EXPECT_EQ(floor->mode_time(), 101000.0);

  floor->advance_floor(random, 109000.0);
  EXPECT_EQ(floor->motion_mode(), expected.random_integer(1, 8));
  EXPECT_EQ(floor->mode_time(), 109000.0);
  EXPECT_EQ(random.state(), expected.state());
}

TEST_F(FloorFixture, ModesComeOutOneToEightWithTheEndsHalfAsOften) {
  Random random;
  random.seed_random(99);
  std::map<int32_t, int32_t> seen;
  for (int32_t i = 0; i < 14000; ++i) {
    floor->new_motion_mode(random);
    ++seen[floor->motion_mode()];
  }
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen.begin()->first, 1);
  EXPECT_EQ(seen.rbegin()->first, 8);
  EXPECT_NEAR(seen[1], 1000, 150);
  EXPECT_NEAR(seen[4], 2000, 200);
  EXPECT_NEAR(seen[8], 1000, 150);
}

TEST(FloorShade, LightensNearSquaresAndHoldsChannelsWithin5And255) {
  FloorQuad pink{1, 2, 54, 55, 255, 0, 128};
  FloorQuad purple{2, 3, 55, 56, 155, 0, 115};
  const struct {
    const FloorQuad& quad;
    int32_t shade;
    uint32_t expected;
  } cases[] = {
      {pink, 0, 0xFF0580},     // green 0 never shows: held at 5
      {pink, -52, 0xFF34B4},   // red held at 255
      {pink, -200, 0xFFC8FF},  // red and blue held at 255
      {pink, 200, 0x370505},   // green and blue held at 5
      {purple, -140, 0xFF8CFF},
      {purple, 151, 0x050505},  // 155 - 151 = 4, held at 5
      {purple, 150, 0x050505},  // exactly 5 stays
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Floor::shaded_colour(c.quad, c.shade), c.expected) << c.shade;
  }
}

// Expected spans of a triangle: row -> (first, last) half-resolution column.
using Spans = std::map<int32_t, std::pair<int32_t, int32_t>>;

void expect_spans(const Floor& floor, const FrameBuffer& frame, const Spans& spans,
                  uint32_t colour, const char* name) {
  for (int32_t y = 0; y < 240; ++y) {
    for (int32_t x = 0; x < 320; ++x) {
      const auto it = spans.find(y);
      const bool inside = it != spans.end() && x >= it->second.first && x <= it->second.second;
      const uint32_t want = inside ? colour : 0u;
      ASSERT_EQ(floor.floor_cell(x, y), want) << name << " cell " << x << "," << y;
      // The screen block's top-right and bottom-left pixels, where plot keeps them.
      if (2 * y >= 1) {
        ASSERT_EQ(frame.at(2 * x + 1, 2 * y), want) << name << " " << x << "," << y;
      }
      if (2 * y + 1 <= 478) {
        ASSERT_EQ(frame.at(2 * x, 2 * y + 1), want) << name << " " << x << "," << y;
      }
    }
  }
}

TEST(FloorTriangle, FillsRowsFromTheCornersWithHalfSpansRoundedToEven) {
  const struct {
    const char* name;
    FloorCorner p1, p2, p3;
    Spans spans;
  } cases[] = {
      {"three corners on a row", {10, 50}, {20, 50}, {30, 50}, {}},
      // Two corners on the top row: the lower half alone; 0.5 steps round to even.
      {"flat top",
       {10, 20},
       {15, 20},
       {10, 30},
       {{20, {10, 15}}, {21, {10, 14}}, {22, {10, 14}}, {23, {10, 14}}, {24, {10, 13}},
        {25, {10, 12}}, {26, {10, 12}}, {27, {10, 12}}, {28, {10, 11}}, {29, {10, 10}},
        {30, {10, 10}}}},
      // Two corners on the bottom row, given in the floor's B, C, D order.
      {"flat bottom",
       {20, 30},
       {10, 20},
       {20, 20},
       {{20, {10, 20}}, {22, {12, 20}}, {25, {15, 20}}, {21, {11, 20}}, {23, {13, 20}},
        {24, {14, 20}}, {26, {16, 20}}, {27, {17, 20}}, {28, {18, 20}}, {29, {19, 20}},
        {30, {20, 20}}}},
      // The sort puts (15, 20) first: the long edge lies right of the short one
      // and only the rows where both meet are drawn.
      {"long edge on the right", {10, 30}, {15, 20}, {10, 20}, {{29, {10, 10}}, {30, {10, 10}}}},
      // Both halves; the middle row is drawn twice, the same.
      {"both halves",
       {50, 100},
       {70, 110},
       {40, 120},
       {{100, {50, 50}}, {101, {50, 52}}, {102, {49, 54}}, {103, {48, 56}}, {104, {48, 58}},
        {105, {48, 60}}, {106, {47, 62}}, {107, {46, 64}}, {108, {46, 66}}, {109, {46, 68}},
        {110, {45, 70}}, {111, {44, 67}}, {112, {44, 64}}, {113, {44, 61}}, {114, {43, 58}},
        {115, {42, 55}}, {116, {42, 52}}, {117, {42, 49}}, {118, {41, 46}}, {119, {40, 43}},
        {120, {40, 40}}}},
      // Steps of 5/6 added row by row reach 12.500000000000002 on rows 21 and
      // 27, which rounds up; 10 + 2.5 computed at once would round down.
      {"accumulated steps",
       {10, 18},
       {15, 24},
       {10, 30},
       {{18, {10, 10}}, {19, {10, 11}}, {20, {10, 12}}, {21, {10, 13}}, {22, {10, 13}},
        {23, {10, 14}}, {24, {10, 15}}, {25, {10, 14}}, {26, {10, 13}}, {27, {10, 13}},
        {28, {10, 12}}, {29, {10, 11}}, {30, {10, 10}}}},
      // Partly below the screen: rows past 239 are skipped, the edges still move.
      {"below the screen",
       {100, 230},
       {110, 230},
       {100, 250},
       {{230, {100, 110}}, {231, {100, 110}}, {232, {100, 109}}, {233, {100, 108}},
        {234, {100, 108}}, {235, {100, 108}}, {236, {100, 107}}, {237, {100, 106}},
        {238, {100, 106}}, {239, {100, 106}}}},
  };
  for (const auto& c : cases) {
    auto floor = std::make_unique<Floor>();
    auto frame = std::make_unique<FrameBuffer>();
    floor->fill_triangle(*frame, c.p1, c.p2, c.p3, 0x123456);
    expect_spans(*floor, *frame, c.spans, 0x123456, c.name);
  }
}

TEST(FloorTriangle, SpansAreCutToColumns1To318AndPlotClipsTheScreenRows) {
  auto floor = std::make_unique<Floor>();
  auto frame = std::make_unique<FrameBuffer>();
  floor->fill_span(*frame, -5, 400, 100, 0xABCDEF);
  floor->fill_span(*frame, 7, 6, 101, 0xABCDEF);  // a > b: nothing
  floor->fill_span(*frame, 10, 10, 0, 0x111111);
  floor->fill_span(*frame, 10, 10, 239, 0x222222);

  for (int32_t x = 0; x < 320; ++x) {
    const uint32_t want = x >= 1 && x <= 318 ? 0xABCDEF : 0u;
    EXPECT_EQ(floor->floor_cell(x, 100), want) << x;
    EXPECT_EQ(floor->floor_cell(x, 101), 0u) << x;
  }
  for (int32_t x = 0; x < 640; ++x) {
    const uint32_t want = x >= 2 && x <= 637 ? 0xABCDEF : 0u;
    EXPECT_EQ(frame->at(x, 200), want) << x;
    EXPECT_EQ(frame->at(x, 201), want) << x;
    EXPECT_EQ(frame->at(x, 202), 0u) << x;
  }
  // The buffer keeps rows 0 and 239 whole; the screen's border rows stay black.
  EXPECT_EQ(floor->floor_cell(10, 0), 0x111111u);
  EXPECT_EQ(frame->at(20, 0), 0u);
  EXPECT_EQ(frame->at(21, 1), 0x111111u);
  EXPECT_EQ(floor->floor_cell(10, 239), 0x222222u);
  EXPECT_EQ(frame->at(20, 478), 0x222222u);
  EXPECT_EQ(frame->at(21, 479), 0u);
}

TEST_F(FloorFixture, FirstDrawIsEmptyAndLaterDrawsShadeEachQuad) {
  floor->reset_floor();
  frame->pixels.fill(0x777777);
  // Nothing projected yet: every triangle is a point and draws nothing.
  floor->draw_floor(*frame);
  for (uint32_t p : frame->pixels) ASSERT_EQ(p, 0x777777u);
  floor->draw_reflection(*frame);
  for (int32_t y = 1; y < 180; ++y) {
    for (int32_t x = 1; x < 639; ++x) ASSERT_EQ(frame->at(x, y), 0u) << x << "," << y;
  }
  EXPECT_EQ(frame->at(5, 180), 0x777777u);

  floor->set_camera(0.0, 0.0, 1, 0.0);
  floor->advance_floor(*std::make_unique<Random>(), 0.0);
  floor->draw_floor(*frame);
  // Quad 235 (row 4, X 0..1) lies at A (160, 225), B (186, 225), C (160, 213):
  // shade (26 x -12) / 6 = -52 lightens the pink to 255, 52, 180.
  EXPECT_EQ(floor->floor_cell(165, 220), 0xFF34B4u);
  EXPECT_EQ(frame->at(330, 440), 0xFF34B4u);
  EXPECT_EQ(frame->at(331, 441), 0xFF34B4u);
  // The farthest row projects to 155: the buffer above it stays empty, and
  // the outer columns are never drawn.
  EXPECT_EQ(floor->floor_cell(160, 154), 0u);
  EXPECT_NE(floor->floor_cell(160, 156), 0u);
  for (int32_t y = 0; y < 241; ++y) {
    EXPECT_EQ(floor->floor_cell(0, y), 0u);
    EXPECT_EQ(floor->floor_cell(319, y), 0u);
  }
  for (int32_t x = 1; x < 319; ++x) EXPECT_NE(floor->floor_cell(x, 239), 0u) << x;

  // The reflection: buffer row 240 - i on screen rows 2i and 2i + 1.
  floor->draw_reflection(*frame);
  EXPECT_EQ(frame->at(330, 40), 0xFF34B4u);
  EXPECT_EQ(frame->at(331, 41), 0xFF34B4u);
  for (int32_t i = 0; i < 90; ++i) {
    for (int32_t x = 1; x < 319; ++x) {
      ASSERT_EQ(frame->at(2 * x, 2 * i + 1), floor->floor_cell(x, 240 - i)) << x << "," << i;
    }
    EXPECT_EQ(frame->at(1, 2 * i + 1), 0u);
    EXPECT_EQ(frame->at(638, 2 * i + 1), 0u);
  }
  EXPECT_EQ(frame->at(300, 1), 0u);  // row 240 of the buffer is always black
}

TEST(FloorPaths, RowFillsGiveTheSamePixelsAsPlottingEveryCell) {
  struct Run {
    std::unique_ptr<Floor> floor = std::make_unique<Floor>();
    std::unique_ptr<FrameBuffer> frame = std::make_unique<FrameBuffer>();
    Random random;
  } plain, fast;
  plain.floor->set_plain_path(true);
  for (Run* r : {&plain, &fast}) {
    r->floor->prepare_floor();
    r->floor->reset_floor();
    r->random.seed_random(777);
    r->frame->pixels.fill(0x5A5A5A);  // the border must stay as it is
  }
  // Half a minute of frames at 60 per second, with a new direction every half
  // second besides the eight-second change, so every mode and wrap comes by.
  for (int32_t n = 0; n < 1800; ++n) {
    const double now = 100000.0 + n * 1000.0 / 60.0;
    for (Run* r : {&plain, &fast}) {
      r->floor->draw_floor(*r->frame);
      r->floor->advance_floor(r->random, now);
      if (n % 30 == 29) r->floor->new_motion_mode(r->random);
      r->floor->draw_reflection(*r->frame);
    }
    if (n % 5 != 0) continue;
    ASSERT_TRUE(plain.frame->pixels == fast.frame->pixels) << "frame " << n;
    bool same_buffer = true;
    for (int32_t y = 0; y < 241; ++y) {
      for (int32_t x = 0; x < 320; ++x) {
        same_buffer = same_buffer && plain.floor->floor_cell(x, y) == fast.floor->floor_cell(x, y);
      }
    }
    ASSERT_TRUE(same_buffer) << "frame " << n;
  }
}

}  // namespace
}  // namespace vesk
