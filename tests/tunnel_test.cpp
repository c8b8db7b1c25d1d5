// The tunnel: the ray cast into its wrapping table, and the frames drawn from
// it with the two texture offsets, the black disc and the black top rows.
#include "scenes/tunnel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "offline_show.h"
#include "synthetic_pictures.h"

namespace vesk {
namespace {

using testing::OfflineShow;

// Slot of the ray in grid column sx (-160..160) and row sy (-120..120).
int32_t slot_of(int32_t sx, int32_t sy) {
  return ((sy + 120) * TunnelScene::kGridColumns + sx + 160) % TunnelScene::kSlots;
}

// One prepared tunnel for all tests: the ray cast is the heavy part.
class Tunnel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prepared = new TunnelScene;
    prepared->cast_rays();
  }
  static void TearDownTestSuite() {
    delete prepared;
    prepared = nullptr;
  }
  Show& show() { return *offline.show; }
  // Texel (column, row) holds the colour 0x01RRCC, so a pixel tells where it
  // read the texture.
  void coded_texture() {
    for (int32_t row = 0; row < 256; ++row) {
      for (int32_t column = 0; column < 256; ++column) {
        show().images.slot8[row * 256 + column] = static_cast<uint32_t>(0x10000 | row << 8 | column);
      }
    }
  }
  static TunnelScene* prepared;
  OfflineShow offline;
};
TunnelScene* Tunnel::prepared = nullptr;

TEST_F(Tunnel, RaysNearTheCentreRunToTheDepthLimit) {
  // The axis bends towards (-4, -4), so the rays that get through lie around
  // the centre, a little towards the lower left.
  for (int32_t sy = -1; sy <= 3; ++sy) {
    for (int32_t sx = -3; sx <= 1; ++sx) {
      EXPECT_EQ(prepared->depth_code(slot_of(sx, sy)), 0) << sx << "," << sy;
    }
  }
  // Rays towards the edge meet the wall much sooner.
  EXPECT_NE(prepared->depth_code(slot_of(-160, -100)), 0);
}

// Swapping the two screen axes (column sx, row sy -> column -sy, row -sx)
// swaps x and y in the cast, and the tunnel's axis lies on the diagonal, so
// such a pair of rays meets the wall at the same depth. The rays of row 239
// from column 82 on and of row 240, which wrapped round into slots 0..559,
// agree with their partners, which are stored where nothing wraps.
TEST_F(Tunnel, RaysPastTheTableEndWrapToTheFirstSlots) {
  int32_t checked = 0;
  for (int32_t p = 76801; p < 241 * 321; ++p) {
    const int32_t sx = p % 321 - 160;
    const int32_t sy = p / 321 - 120;
    // The partner must lie inside the grid, where no ray wrapped to.
    const int32_t partner = (-sx + 120) * 321 + (-sy + 160);
    if (-sx > 120 || partner < 560) continue;
    const int32_t slot = p - 76801;
    EXPECT_EQ(slot_of(sx, sy), slot);
    ASSERT_EQ(prepared->depth_code(slot), prepared->depth_code(slot_of(-sy, -sx)))
        << "ray " << sx << "," << sy;
    ++checked;
  }
  EXPECT_GT(checked, 250);
  // The last slot holds the last ray before the wrap, row 239 column 81.
  EXPECT_EQ(prepared->depth_code(76800), prepared->depth_code(slot_of(-119, 79)));
}

TEST_F(Tunnel, FastRayCastFillsTheSameTableAsThePlainOne) {
  auto plain = std::make_unique<TunnelScene>();
  plain->cast_rays_plain();
  for (int32_t slot = 0; slot < TunnelScene::kSlots; ++slot) {
    ASSERT_EQ(prepared->angle_code(slot), plain->angle_code(slot)) << slot;
    ASSERT_EQ(prepared->depth_code(slot), plain->depth_code(slot)) << slot;
  }
}

TEST_F(Tunnel, FastAxisAgreesWithTheSineAtEveryDepth) {
  for (int32_t i = -2000; i <= 1200000; ++i) {
    const double z = i / 1000.0;
    ASSERT_EQ(prepared->axis_centre_fast(z), TunnelScene::axis_centre(z)) << z;
  }
  // Around each depth where the axis steps, found by halving, to the last bit.
  for (int32_t c = -1; c >= -3; --c) {
    double inside = 1.0;
    double outside = 1100.0;
    while (std::nextafter(inside, outside) < outside) {
      const double middle = inside + (outside - inside) / 2;
      if (middle <= inside || middle >= outside) break;
      (TunnelScene::axis_centre(middle) >= c ? inside : outside) = middle;
    }
    double below = inside;
    double above = outside;
    for (int32_t i = 0; i < 2000; ++i) {
      ASSERT_EQ(prepared->axis_centre_fast(below), TunnelScene::axis_centre(below)) << below;
      ASSERT_EQ(prepared->axis_centre_fast(above), TunnelScene::axis_centre(above)) << above;
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, 2000.0);
    }
    EXPECT_EQ(TunnelScene::axis_centre(outside), c - 1);
  }
  EXPECT_EQ(TunnelScene::axis_centre(0.0), 0);
  EXPECT_EQ(TunnelScene::axis_centre(0.5), -1);
  EXPECT_EQ(TunnelScene::axis_centre(1024.0), -4);
}

TEST_F(Tunnel, DiscAndTopRowsAreBlackInEveryFrame) {
  show().images.slot8.fill(0xFFFFFF);
  const int32_t half_widths[] = {0, 4, 5, 6, 7, 7, 8, 8, 8, 8, 8, 7, 7, 6, 5, 4, 0};
  for (int32_t offset : {0, 77, 255}) {
    prepared->draw(show(), offset, offset);
    const FrameBuffer& frame = show().frame;
    for (int32_t y = 1; y <= 478; ++y) {
      for (int32_t x = 1; x <= 638; ++x) {
        const int32_t i = y - 232;
        const bool disc = i >= 0 && i <= 16 && std::abs(x - 320) <= half_widths[i];
        const bool black = y <= 3 || disc;
        ASSERT_EQ(frame.at(x, y), black ? 0u : 0xFFFFFFu) << x << "," << y;
      }
    }
    for (int32_t x = 0; x < kScreenWidth; ++x) ASSERT_EQ(frame.at(x, 479), 0u);
    for (int32_t y = 0; y < kScreenHeight; ++y) ASSERT_EQ(frame.at(639, y), 0u);
  }
}

// A cell fills a 2 x 2 block, shifted one pixel left in the odd row of each
// pair; each pixel shows the texel at its slot's codes plus the offsets.
TEST_F(Tunnel, EachCellShowsItsSlotsTexelAsATwoByTwoBlock) {
  coded_texture();
  const struct {
    int32_t a, d;
  } offsets[] = {{0, 0}, {200, 100}, {255, 1}};
  for (const auto& o : offsets) {
    prepared->draw(show(), o.a, o.d);
    const FrameBuffer& frame = show().frame;
    for (int32_t y = 4; y <= 478; ++y) {
      for (int32_t x = 1; x <= 638; ++x) {
        const int32_t cell = (x + y % 2) / 2;
        const int32_t slot = ((y / 2) * 321 + cell) % TunnelScene::kSlots;
        const uint32_t expected =
            0x10000u | static_cast<uint32_t>((o.d + prepared->depth_code(slot)) % 256) << 8 |
            static_cast<uint32_t>((o.a + prepared->angle_code(slot)) % 256);
        const bool disc = frame.at(x, y) == 0 && y >= 232 && y <= 248;
        if (!disc) {
          ASSERT_EQ(frame.at(x, y), expected) << x << "," << y;
        }
      }
    }
  }
  // Row 478 from column 164 on shows the wrapped slots 0.., column 163 the last.
  prepared->draw(show(), 0, 0);
  for (int32_t x : {163, 164, 165, 166, 400, 638}) {
    const int32_t slot = x == 163 ? 76800 : x / 2 - 82;
    EXPECT_EQ(show().frame.at(x, 478) & 0xFF, static_cast<uint32_t>(prepared->angle_code(slot)));
    EXPECT_EQ((show().frame.at(x, 478) >> 8) & 0xFF,
              static_cast<uint32_t>(prepared->depth_code(slot)));
  }
}

TEST_F(Tunnel, BothOffsetsStepOncePer8Milliseconds) {
  coded_texture();
  auto expected = std::make_unique<OfflineShow>();
  expected->show->images.slot8 = show().images.slot8;
  // After 130 presents the frame time is 2166.67 ms: 2167 >> 3 = 270, low
  // byte 14.
  for (int32_t i = 0; i < 130; ++i) offline.clock.count_present();
  show().frame_time = show().clock_seconds();
  prepared->draw_frame(show());
  prepared->draw(*expected->show, 14, 14);
  EXPECT_EQ(show().frame.pixels, expected->show->frame.pixels);
}

TEST_F(Tunnel, FastPathDrawsTheSameFramesAsThePlainOne) {
  testing::fill_synthetic_pictures(show().images, 3);
  auto plain = std::make_unique<OfflineShow>();
  plain->show->images.slot8 = show().images.slot8;
  for (int32_t a = 0; a < 256; a += 5) {
    const int32_t d = (a * 7 + 3) % 256;
    prepared->draw(show(), a, d);
    prepared->draw_plain(*plain->show, a, d);
    ASSERT_EQ(show().frame.pixels, plain->show->frame.pixels) << a << "," << d;
  }
}

}  // namespace
}  // namespace vesk
