/*
 * Checks the writing, clearing, filling and fading of a 640 by 480 frame, then the ramp table
 * built by build_palette_ramp. Plotting, clearing and rectangle fills must keep to columns 1 to
 * 638 and rows 1 to 478, while both fade passes change the border as well. Frame tests start from
 * a uniform or random picture, apply one operation and read pixels back or compare whole buffers.
 * The ramp test carries one table through its calls, so its order matters.
 */
#include "base/frame_buffer.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/palette.h"
#include "base/random.h"

namespace vesk {
namespace {

// Sets the border words too, which plot cannot reach, so a test can tell an untouched border from
// a written one.
std::unique_ptr<FrameBuffer> filled(uint32_t value) {
  auto frame = std::make_unique<FrameBuffer>();
  frame->pixels.fill(value);
  return frame;
}

TEST(Plot, WritesOnlyTheDrawableArea) {
  auto frame = filled(0);
  frame->plot(1, 1, 0x123456);
  frame->plot(638, 478, 0xABCDEF);
  EXPECT_EQ(frame->at(1, 1), 0x123456u);
  EXPECT_EQ(frame->at(638, 478), 0xABCDEFu);
  // The colour word is stored as given, top byte included.
  frame->plot(5, 5, 0xFF000001);
  EXPECT_EQ(frame->at(5, 5), 0xFF000001u);

  // A bare y * 640 + x would put several of these inside the buffer: (-1, 5) gives row 4, column
  // 639, and (640, 5) gives row 6, column 0. Both coordinates therefore need their own range test,
  // made before any index is computed, since INT32_MAX * 640 overflows.
  const int32_t outside[][2] = {{0, 5},  {639, 5},  {5, 0},       {5, 479},     {-1, 5},
                                {5, -1}, {640, 5},  {5, 480},     {-640, 2},    {INT32_MIN, 5},
                                {5, INT32_MAX}};
  // Comparing whole buffers also catches a write that lands somewhere other than the point asked
  // for.
  auto before = filled(0);
  auto after = filled(0);
  for (const auto& p : outside) after->plot(p[0], p[1], 0xFFFFFF);
  EXPECT_EQ(before->pixels, after->pixels);
}

TEST(Clear, ZeroesTheDrawableAreaAndLeavesTheBorder) {
  auto frame = filled(0x00ABCDEF);
  frame->clear();
  for (int32_t y = 0; y < kScreenHeight; ++y) {
    for (int32_t x = 0; x < kScreenWidth; ++x) {
      const bool border = x == 0 || x == 639 || y == 0 || y == 479;
      ASSERT_EQ(frame->at(x, y), border ? 0x00ABCDEFu : 0u) << x << "," << y;
    }
  }
}

TEST(FillRectangle, FillsItsVisiblePartOnly) {
  auto frame = filled(0);
  frame->fill_rectangle(30, 432, 580, 16, 128, 128, 128);
  // The fill ends at column 30 + 580 - 1 = 609 and row 432 + 16 - 1 = 447; the scan goes two
  // pixels further on each side to catch an edge that is off by one.
  for (int32_t y = 430; y < 450; ++y) {
    for (int32_t x = 28; x < 612; ++x) {
      const bool inside = x >= 30 && x <= 609 && y >= 432 && y <= 447;
      ASSERT_EQ(frame->at(x, y), inside ? 0x808080u : 0u) << x << "," << y;
    }
  }
  auto empty = filled(0);
  empty->fill_rectangle(30, 432, 0, 16, 255, 255, 255);
  empty->fill_rectangle(30, 432, 10, -3, 255, 255, 255);
  EXPECT_EQ(empty->pixels, filled(0)->pixels);

  // Partly outside: clipped by the drawable area, as plot would.
  auto clipped = filled(0);
  // Covers -5 to 4 both ways, so clipping must shorten the rectangle, not shift it: (4, 4) is its
  // last pixel.
  clipped->fill_rectangle(-5, -5, 10, 10, 1, 2, 3);
  EXPECT_EQ(clipped->at(0, 0), 0u);
  EXPECT_EQ(clipped->at(1, 1), 0x010203u);
  EXPECT_EQ(clipped->at(4, 4), 0x010203u);
  EXPECT_EQ(clipped->at(5, 5), 0u);
  clipped->fill_rectangle(INT32_MAX - 2, 10, 100, 2, 9, 9, 9);  // no wrap-around
  EXPECT_EQ(clipped->at(1, 10), 0u);
}

TEST(FadePasses, FollowTheChannelRules) {
  struct Case {
    uint32_t pixel;
    int32_t level;
    uint32_t darkened;
    uint32_t limited;
  };
  // Darkening subtracts the level from each channel and stops at 0, limiting caps each channel at
  // the level: FF, 80, 40 at level 64 become BF, 40, 00 or 40, 40, 40.
  const Case cases[] = {
      {0x00FF8040, 64, 0x00BF4000, 0x00404040},
      {0x00FF8040, 0, 0x00FF8040, 0x00000000},
      {0xAAFF8040, 0, 0x00FF8040, 0x00000000},  // the top byte is cleared
      {0xAAFF8040, 255, 0x00000000, 0x00FF8040},
      {0x00FFFFFF, 256, 0x00000000, 0x00FFFFFF},
      {0x00FFFFFF, 100000, 0x00000000, 0x00FFFFFF},
      {0x00010203, 2, 0x00000001, 0x00010202},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(darken_pixel(c.pixel, c.level), c.darkened) << std::hex << c.pixel << " " << c.level;
    EXPECT_EQ(limit_pixel(c.pixel, c.level), c.limited) << std::hex << c.pixel << " " << c.level;
    auto frame = filled(c.pixel);
    frame->darkening_fade_pass(c.level);
    EXPECT_EQ(frame->at(100, 100), c.darkened);
    EXPECT_EQ(frame->at(0, 0), c.darkened);  // the border is faded too
    // The pass works in place, so the frame is filled again before the other one runs.
    frame = filled(c.pixel);
    frame->limiting_fade_pass(c.level);
    EXPECT_EQ(frame->at(639, 479), c.limited);
  }
}

// The whole-frame passes take a fast path; every pixel must match the
// per-pixel rule, for any content and any level.
TEST(FadePasses, WholeFrameMatchesThePixelRule) {
  Random random;
  random.seed_random(1234);
  auto frame = std::make_unique<FrameBuffer>();
  auto expected = std::make_unique<FrameBuffer>();
  for (int32_t level : {-300, -1, 0, 1, 7, 8, 100, 254, 255, 256, 1000, INT32_MAX}) {
    for (uint32_t& p : frame->pixels) {
      // With 15 bits a draw, the shifts by 17 and 2 and the last two bits cover the whole word,
      // top byte included.
      p = static_cast<uint32_t>(random.next()) << 17 ^ static_cast<uint32_t>(random.next()) << 2 ^
          static_cast<uint32_t>(random.next() & 3);
    }
    for (int32_t i = 0; i < kScreenPixels; ++i) expected->pixels[i] = darken_pixel(frame->pixels[i], level);
    // Each pass gets its own copy, because the limiting check below still needs the random
    // picture.
    auto darkened = std::make_unique<FrameBuffer>(*frame);
    darkened->darkening_fade_pass(level);
    EXPECT_EQ(darkened->pixels, expected->pixels) << level;

    for (int32_t i = 0; i < kScreenPixels; ++i) expected->pixels[i] = limit_pixel(frame->pixels[i], level);
    auto limited = std::make_unique<FrameBuffer>(*frame);
    limited->limiting_fade_pass(level);
    EXPECT_EQ(limited->pixels, expected->pixels) << level;
  }
}

TEST(PaletteRamp, BuildsCappedSteps) {
  PaletteRamps ramps{};
  build_palette_ramp(ramps, 0, 1, 2, 0);
  // Entry i holds step * (i + 1) per channel, capped at 255: at entry 127 blue is 2 * 128 = 256,
  // held at FF.
  EXPECT_EQ(ramps[0][0], 0x000102u);
  EXPECT_EQ(ramps[0][127], 0x0080FFu);
  EXPECT_EQ(ramps[0][255], 0x00FFFFu);

  // Ramp 2 holds its green back up to entry 50.
  build_palette_ramp(ramps, 4, 2, 1, 2);
  EXPECT_EQ(ramps[2][0], 0x040001u);
  EXPECT_EQ(ramps[2][50], (204u << 16) | (0u << 8) | 51u);
  // Green starts counting after entry 50, so here it is 2 * 1, while red is already 4 * 52 = 208.
  EXPECT_EQ(ramps[2][51], (208u << 16) | (2u << 8) | 52u);
  EXPECT_EQ(ramps[2][255], 0xFFFFFFu);

  // Building a ramp again replaces it; adding to the old entries would give 0x030204 first.
  build_palette_ramp(ramps, 3, 1, 2, 0);
  EXPECT_EQ(ramps[0][0], 0x030102u);
  EXPECT_EQ(ramps[0][255], 0xFFFFFFu);

  // Only the low 8 bits of a step count.
  build_palette_ramp(ramps, 256, 257, 0, 1);
  EXPECT_EQ(ramps[1][0], 0x000100u);
  EXPECT_EQ(ramps[1][255], 0x00FF00u);

  // Other ramp numbers change nothing.
  const PaletteRamps before = ramps;
  build_palette_ramp(ramps, 1, 1, 1, 3);
  build_palette_ramp(ramps, 1, 1, 1, -1);
  EXPECT_EQ(ramps, before);
}

}  // namespace
}  // namespace vesk
