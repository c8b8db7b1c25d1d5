// The title reveal: one picture row more per frame, the rows below streaked
// with the last revealed row, pixels of value 0 never drawn, nothing cleared.
#include "scenes/title.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "offline_show.h"
#include "run_loop.h"
#include "timeline/timeline.h"

namespace vesk {
namespace {

using testing::OfflineShow;

constexpr uint32_t kLeftOver = 0x00123456;  // what the loading screen left

// A picture with a value of 0 at scattered pixels and in all of column 100:
// of many colours, or of few enough for the title's palette (as the show's).
uint32_t picture_value(int32_t x, int32_t y, bool few_colours = false) {
  if (x == 100 || (x * 7 + y * 3) % 11 == 0) return 0;
  const uint32_t mixed = x * 40503u + y * 2654435761u;
  if (few_colours) return ((mixed >> 20) % 250 * 0x030507u & 0xFFFFFF) | 0x010101;
  return (mixed & 0xFFFFFF) | 0x010101;
}

struct TitleFixture {
  explicit TitleFixture(int32_t picture_height = 480, bool few_colours = false) {
    Images& images = offline.show->images;
    std::vector<uint32_t> picture(640 * 480);
    for (int32_t x = 0; x < 640; ++x) {
      for (int32_t y = 0; y < picture_height; ++y) {
        picture[y * 640 + x] = picture_value(x, y, few_colours);
      }
    }
    images.set_title(picture.data(), 640, picture_height, 640);
    EXPECT_EQ(images.title_colours.empty(), few_colours);
    images.width[0] = 640;
    images.height[0] = picture_height;
    offline.show->frame.pixels.fill(kLeftOver);
  }
  OfflineShow offline;
  std::unique_ptr<TitleScene> scene = std::make_unique<TitleScene>();
  FrameBuffer& frame() { return offline.show->frame; }
};

bool drawable(int32_t x, int32_t y) { return x >= 1 && x <= 638 && y >= 1 && y <= 478; }

TEST(TitleReveal, FirstFrameDrawsNothingAndSecondStreaksRowZero) {
  TitleFixture f;
  f.scene->draw_frame(*f.offline.show);
  EXPECT_EQ(f.scene->reveal_line(), 1);
  for (uint32_t p : f.frame().pixels) ASSERT_EQ(p, kLeftOver);

  f.scene->draw_frame(*f.offline.show);
  EXPECT_EQ(f.scene->reveal_line(), 2);
  for (int32_t x = 0; x < 640; ++x) {
    const uint32_t top = picture_value(x, 0);
    for (int32_t y = 0; y < 480; ++y) {
      const uint32_t expected = drawable(x, y) && top > 0 ? top : kLeftOver;
      ASSERT_EQ(f.frame().at(x, y), expected) << x << "," << y;
    }
  }
}

// After frame n the rows above n - 1 show the picture and the rest repeat
// picture row n - 2; a picture value of 0 leaves the pixel as it was.
TEST(TitleReveal, EachFrameShowsTheRevealedRowsOverStreaks) {
  struct Case {
    int32_t picture_height;
    std::vector<int32_t> frames;
    int32_t final_line;
    bool few_colours;
  };
  const std::vector<Case> cases = {
      {480, {3, 100, 479, 480, 481, 482}, 480, false},
      {300, {300, 301, 302, 400}, 300, false},  // a shorter picture stops at its own height
      {480, {2, 3, 100, 479, 480, 481}, 480, true},  // the picture through its palette
      {300, {300, 301, 400}, 300, true},
  };
  for (const Case& c : cases) {
    TitleFixture f(c.picture_height, c.few_colours);
    std::vector<uint32_t> before(kScreenPixels);
    int32_t drawn = 0;
    for (int32_t n : c.frames) {
      while (drawn < n - 1) {
        f.scene->draw_frame(*f.offline.show);
        ++drawn;
      }
      std::memcpy(before.data(), f.frame().data(), sizeof(uint32_t) * kScreenPixels);
      const int32_t line = f.scene->reveal_line();
      f.scene->draw_frame(*f.offline.show);
      ++drawn;
      EXPECT_EQ(line, std::min(n - 1, c.picture_height)) << "frame " << n;
      for (int32_t y = 0; y < 480; ++y) {
        for (int32_t x = 0; x < 640; ++x) {
          const uint32_t source = picture_value(x, y < line ? y : line - 1, c.few_colours);
          const uint32_t expected = drawable(x, y) && source > 0 ? source : before[y * 640 + x];
          ASSERT_EQ(f.frame().at(x, y), expected)
              << "height " << c.picture_height << " frame " << n << " at " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(f.scene->reveal_line(), c.final_line);
  }
}

// During the fade-out the picture is drawn afresh before each darkening, while
// a pixel it never covers is darkened again in every pass.
TEST(TitleReveal, FadeOutDarkensDrawnPixelsOnceAndUncoveredOnesCumulatively) {
  TitleFixture f;
  f.frame().pixels.fill(0x808080);
  std::vector<uint32_t> drawn_pixel, uncovered_pixel;
  const int32_t x = 200, y = 300;
  ASSERT_GT(picture_value(x, y), 0u);
  f.offline.display.frame_callback = [&](int64_t, const uint32_t* pixels) {
    drawn_pixel.push_back(pixels[y * 640 + x]);
    uncovered_pixel.push_back(pixels[y * 640 + 100]);
  };
  testing::run_loop(*f.offline.show, *f.scene, kTimeline[scene_number_named("title")]);

  ASSERT_EQ(drawn_pixel.size(), 781u);
  EXPECT_EQ(drawn_pixel[600], picture_value(x, y));
  EXPECT_EQ(uncovered_pixel[600], 0x808080u);
  uint32_t uncovered = 0x80;
  for (int32_t pass = 1; pass <= 40; ++pass) {
    const int32_t level = 8 * pass;
    uncovered = uncovered > static_cast<uint32_t>(level) ? uncovered - level : 0;
    ASSERT_EQ(drawn_pixel[600 + pass], darken_pixel(picture_value(x, y), level)) << pass;
    ASSERT_EQ(uncovered_pixel[600 + pass], uncovered * 0x010101u) << pass;
  }
  EXPECT_EQ(f.scene->reveal_line(), 480);
}

TEST(TitleReveal, FastFrameMatchesThePlainOne) {
  for (int32_t picture_height : {480, 300}) {
    TitleFixture fast(picture_height);
    TitleFixture plain(picture_height);
    for (int32_t n = 1; n <= 485; ++n) {
      fast.scene->draw_frame(*fast.offline.show);
      plain.scene->draw_frame_plain(*plain.offline.show);
      ASSERT_EQ(fast.frame().pixels, plain.frame().pixels) << "frame " << n;
      ASSERT_EQ(fast.scene->reveal_line(), plain.scene->reveal_line());
    }
  }
}

}  // namespace
}  // namespace vesk
