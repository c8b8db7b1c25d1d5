#include "scenes/tunnel.h"

#include <cmath>
#include <cstring>

#include "base/maths.h"

namespace vesk {

namespace {

constexpr double kRadiusSquared = 256.0;  // the wall lies at radius 16
constexpr double kDepthLimit = 1024.0;
constexpr double kStepLength = 20.0;
constexpr double kAngleCodes = 81.48732187778621;  // 256 / 3.141593
// The fast axis brackets each of its steps by this much and asks the sine
// inside; the computed sine is good to far better than that.
constexpr double kStepMargin = 1.0e-6;
// Depths outside this range go to the sine every time.
constexpr double kFastDepthLow = 1.0e-3;
constexpr double kFastDepthHigh = 1100.0;

// The black disc over the far end: its half-widths for rows 232..248.
constexpr int32_t kDiscRadius = 8;

}  // namespace

TunnelScene::TunnelScene() {
  // -16 sin(3.141593 z / 256 deg) passes -1, -2 and -3 at these depths, and
  // the axis steps from -1 to -2, -3 and -4; between them it is constant.
  for (int32_t k = 0; k < 3; ++k) {
    const double z = maths::asin((k + 1) / 16.0) / kDegreeFactor * 256.0 / 3.141593;
    step_low_[k] = z - kStepMargin;
    step_high_[k] = z + kStepMargin;
  }
}

int32_t TunnelScene::axis_centre(double z) {
  return static_cast<int32_t>(std::floor(-16 * maths::sin(3.141593 * z / 256 * kDegreeFactor)));
}

int32_t TunnelScene::axis_centre_fast(double z) const {
  if (!(z >= kFastDepthLow && z <= kFastDepthHigh)) return axis_centre(z);
  int32_t c = -1;
  for (int32_t k = 0; k < 3; ++k) {
    if (z <= step_low_[k]) return c;
    if (z < step_high_[k]) return axis_centre(z);
    --c;
  }
  return c;
}

void TunnelScene::prepare(Show&) {
  if (table_ == nullptr || own_table_ != nullptr) cast_rays();
}

void TunnelScene::borrow_tables(const Scene& prepared) {
  table_ = static_cast<const TunnelScene&>(prepared).table_;
}

void TunnelScene::cast_rays() {
  cast_rays_with([this](double z) { return axis_centre_fast(z); });
}

void TunnelScene::cast_rays_plain() {
  cast_rays_with([](double z) { return axis_centre(z); });
}

template <class Centre>
void TunnelScene::cast_rays_with(Centre&& centre) {
  if (own_table_ == nullptr) own_table_ = std::make_unique<Table>();
  Table& table = *own_table_;
  table_ = &table;
  int32_t slot = 0;
  for (int32_t sy = -120; sy <= 120; ++sy) {
    for (int32_t sx = -160; sx <= 160; ++sx) {
      double dx = sx / 240.0;
      double dy = -sy / 240.0;
      double dz = 1.0;
      const double scale = kStepLength / std::sqrt(dx * dx + dy * dy + 1.0);
      dx *= scale;
      dy *= scale;
      dz *= scale;

      double px = 0.0;
      double py = 0.0;
      double pz = 0.0;
      auto inside = [&] {
        const double c = centre(pz);
        return (px - c) * (px - c) + (py - c) * (py - c) < kRadiusSquared && pz < kDepthLimit;
      };
      // March to the wall, step back to the last point inside, halve the
      // step, and again: sixteen rounds home in on the wall.
      for (double rounds = 16.0; rounds > 0.0; rounds -= 1.0) {
        while (inside()) {
          px += dx;
          py += dy;
          pz += dz;
        }
        px -= dx;
        py -= dy;
        pz -= dz;
        dx /= 2;
        dy /= 2;
        dz /= 2;
      }

      const double c = centre(pz);
      const double a = px - c;
      const double b = py - c;
      const int32_t angle = nearest(maths::atan2(a, b) * kAngleCodes) & 255;
      const int32_t depth = nearest(pz) & 255;
      if (slot == kSlots) slot = 0;
      table[slot] = static_cast<uint16_t>(depth << 8 | angle);
      ++slot;
    }
  }
}


void TunnelScene::draw_frame(Show& show) {
  const int32_t m = nearest(show.now());
  // One step per 8 ms for both offsets; the faster m >> 2 is left unused, so
  // the texture turns and streams at the same rate.
  const int32_t offset = (m >> 3) & 255;
  draw(show, offset, offset);
}

namespace {

// The parts drawn over the tunnel in every frame.
void draw_disc_and_top_rows(FrameBuffer& frame) {
  for (int32_t i = -kDiscRadius; i <= kDiscRadius; ++i) {
    const int32_t r = nearest(std::sqrt(static_cast<double>(kDiscRadius * kDiscRadius - i * i)));
    for (int32_t j = -r; j <= r; ++j) frame.plot(320 + j, 240 + i, 0);
  }
  for (int32_t y = 0; y <= 3; ++y) {
    for (int32_t x = 0; x < kScreenWidth; ++x) frame.plot(x, y, 0);
  }
}

}  // namespace

void TunnelScene::draw_plain(Show& show, int32_t a, int32_t d) {
  for (int32_t y = 1; y <= 478; ++y) {
    for (int32_t x = 1; x <= 638; ++x) {
      const int32_t p = (y / 2) * kGridColumns + (x + (y % 2)) / 2;
      const int32_t slot = p % kSlots;
      const int32_t column = (a + angle_code(slot)) % 256;
      const int32_t row = (d + depth_code(slot)) % 256;
      show.frame.plot(x, y, show.images.clouds(column, row));
    }
  }
  draw_disc_and_top_rows(show.frame);
}

// A grid row r covers screen rows 2r and 2r + 1: in the even row cell q fills
// columns 2q and 2q + 1, in the odd row columns 2q - 1 and 2q. So each cell's
// texel is looked up once and stored as two pixels in each row. Rows 1..3 are
// covered by black anyway and are left to that step.
void TunnelScene::draw(Show& show, int32_t a, int32_t d) {
  const uint32_t* const texture = show.images.slot8.data();
  uint32_t* const pixels = show.frame.data();
  const uint32_t add_column = static_cast<uint32_t>(a) & 255;
  const uint32_t add_row = (static_cast<uint32_t>(d) & 255) << 8;
  const Table& table = *table_;
  uint64_t pairs[kGridColumns];
  for (int32_t r = 2; r <= 239; ++r) {
    int32_t slot = r * kGridColumns;
    if (slot >= kSlots) slot -= kSlots;
    for (int32_t q = 0; q < kGridColumns - 1; ++q) {
      const uint32_t codes = table[slot];
      const uint32_t index = ((codes + add_row) & 0xFF00u) | ((codes + add_column) & 0xFFu);
      const uint64_t texel = texture[index];
      pairs[q] = texel | texel << 32;
      if (++slot == kSlots) slot = 0;
    }
    uint32_t* const even = pixels + 2 * r * kScreenWidth;
    even[1] = static_cast<uint32_t>(pairs[0]);
    std::memcpy(even + 2, pairs + 1, 318 * sizeof(uint64_t));
    even[638] = static_cast<uint32_t>(pairs[319]);
    if (2 * r + 1 <= 478) {
      uint32_t* const odd = even + kScreenWidth;
      std::memcpy(odd + 1, pairs + 1, 319 * sizeof(uint64_t));
    }
  }
  draw_disc_and_top_rows(show.frame);
}

void TunnelScene::draw_pass(Show& show, Phase) { draw_frame(show); }

// Every pass follows from the clock alone.
void TunnelScene::advance_pass(Show&, Phase) {}

}  // namespace vesk
