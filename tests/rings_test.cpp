// The interference rings: the ring table, the tumbling point list and its
// projection, and the fast frame against the plain one.
#include "scenes/rings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "offline_show.h"
#include "run_loop.h"
#include "timeline/timeline.h"

namespace vesk {
namespace {

using testing::OfflineShow;

struct RingsFixture {
  RingsFixture() {
    scene->prepare(*offline.show);
    RingsScene::build_ramp(*offline.show);
  }
  OfflineShow offline;
  std::unique_ptr<RingsScene> scene = std::make_unique<RingsScene>();
  FrameBuffer& frame() { return offline.show->frame; }
};

TEST(RingsTable, ValuesAlongAnAxis) {
  RingsFixture f;
  const std::vector<int32_t> expected = {0,  0,  9,  35,  60,  82,  101, 115, 124, 126, 122, 112,
                                         97, 77, 53, 28,  3,   0,   0,   0,   0,   0,   0,   0,
                                         0,  0,  0,  4,   30,  55,  78,  97,  113, 122, 126};
  for (int32_t d = 0; d < static_cast<int32_t>(expected.size()); ++d) {
    EXPECT_EQ(f.scene->ring(d, 0), expected[d]) << d;
    EXPECT_EQ(f.scene->ring(0, d), expected[d]) << d;
  }
  int32_t highest = 0;
  for (int32_t b = 0; b < 240; ++b) {
    for (int32_t a = 0; a < 320; ++a) highest = std::max(highest, f.scene->ring(a, b));
  }
  EXPECT_EQ(highest, 126);
}

TEST(RingsMotion, PointListIsReadWithItsCount) {
  RingsFixture f;
  EXPECT_EQ(f.scene->point_count(), 9);
  // Before any frame nothing is turned yet; the first frame turns by 1, 1 and 2 degrees.
  f.scene->rotate_and_project();
  EXPECT_EQ(f.scene->angle_a, 1.0);
  EXPECT_EQ(f.scene->angle_b, 1.0);
  EXPECT_EQ(f.scene->angle_c, 2.0);
}

// Over a whole cycle of 360 frames every depth stays within 554..726 and the
// three centres within 90..227 across and 50..188 down, reaching each bound;
// then the motion starts over.
TEST(RingsMotion, DepthAndCentresStayInRangeOverAWholeCycle) {
  RingsFixture f;
  int32_t depth_low = 1 << 30, depth_high = -(1 << 30);
  int32_t x_low = 1 << 30, x_high = -(1 << 30), y_low = 1 << 30, y_high = -(1 << 30);
  std::vector<std::array<double, 6>> centres;
  for (int32_t frame = 0; frame < 360; ++frame) {
    f.scene->rotate_and_project();
    for (int32_t k = 1; k <= f.scene->point_count(); ++k) {
      depth_low = std::min(depth_low, f.scene->depth(k));
      depth_high = std::max(depth_high, f.scene->depth(k));
    }
    std::array<double, 6> c;
    for (int32_t k = 1; k <= 3; ++k) {
      const double x = 160 + f.scene->projected_x(k);
      const double y = 120 + f.scene->projected_y(k);
      EXPECT_EQ(x, static_cast<int32_t>(x));
      x_low = std::min(x_low, static_cast<int32_t>(x));
      x_high = std::max(x_high, static_cast<int32_t>(x));
      y_low = std::min(y_low, static_cast<int32_t>(y));
      y_high = std::max(y_high, static_cast<int32_t>(y));
      c[2 * k - 2] = x;
      c[2 * k - 1] = y;
    }
    centres.push_back(c);
  }
  EXPECT_EQ(depth_low, 554);
  EXPECT_EQ(depth_high, 726);
  EXPECT_EQ(x_low, 90);
  EXPECT_EQ(x_high, 227);
  EXPECT_EQ(y_low, 50);
  EXPECT_EQ(y_high, 188);
  EXPECT_EQ(f.scene->angle_a, 0.0);
  EXPECT_EQ(f.scene->angle_b, 0.0);
  EXPECT_EQ(f.scene->angle_c, 0.0);
  for (int32_t frame = 0; frame < 360; ++frame) {
    f.scene->rotate_and_project();
    for (int32_t k = 1; k <= 3; ++k) {
      ASSERT_EQ(160 + f.scene->projected_x(k), centres[frame][2 * k - 2]) << frame;
      ASSERT_EQ(120 + f.scene->projected_y(k), centres[frame][2 * k - 1]) << frame;
    }
  }
}

// Through the scene's own loop: the ramp is built first, every drawn pixel is
// one of its colours, and where overlapping rings add up past 255 the sum is
// clamped to the top entry.
TEST(RingsFrame, RunDrawsRampColoursAndClampsOverlaps) {
  OfflineShow offline({}, 300);
  auto scene = std::make_unique<RingsScene>();
  scene->prepare(*offline.show);
  std::vector<uint32_t> last(kScreenPixels);
  offline.display.frame_callback = [&](int64_t, const uint32_t* pixels) {
    std::copy(pixels, pixels + kScreenPixels, last.begin());
  };
  EXPECT_THROW(testing::run_loop(*offline.show, *scene, kTimeline[scene_number_named("rings")]),
               CaptureComplete);

  const PaletteRamp& ramp = offline.show->ramps[0];
  EXPECT_EQ(ramp[0], 0x000102u);
  EXPECT_EQ(ramp[255], 0x00FFFFu);
  int32_t clamped = 0;
  for (int32_t y = 1; y < 239; ++y) {
    for (int32_t x = 1; x < 319; ++x) {
      int32_t sum = 0;
      for (int32_t k = 1; k <= 3; ++k) {
        const int32_t cx = 160 + static_cast<int32_t>(scene->projected_x(k));
        const int32_t cy = 120 + static_cast<int32_t>(scene->projected_y(k));
        sum += scene->ring(std::abs(cx - x), std::abs(cy - y));
      }
      const uint32_t p = last[2 * y * 640 + 2 * x];
      ASSERT_EQ(p, ramp[std::min(sum, 255)]) << x << "," << y;
      if (sum > 255) ++clamped;
    }
  }
  EXPECT_GT(clamped, 0);
  EXPECT_EQ(last[0], 0u);
}

TEST(RingsFrame, FastFrameMatchesThePlainOne) {
  RingsFixture fast, plain;
  fast.frame().pixels.fill(0x00ABCDEF);
  plain.frame().pixels.fill(0x00ABCDEF);
  for (int32_t n = 1; n <= 360; ++n) {
    fast.scene->draw_frame(*fast.offline.show);
    plain.scene->draw_frame_plain(*plain.offline.show);
    ASSERT_EQ(fast.frame().pixels, plain.frame().pixels) << "frame " << n;
  }
  EXPECT_EQ(fast.frame().at(0, 0), 0x00ABCDEFu);
  EXPECT_EQ(fast.frame().at(639, 479), 0x00ABCDEFu);
}

}  // namespace
}  // namespace vesk
