#include "scenes/rotozoom.h"

#include <cmath>


#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "base/maths.h"
#include "base/processor.h"

namespace vesk {

namespace {

constexpr double kTableStep = 0.01229586301369863;     // 2 x 3.141593 / 511
constexpr double kAngleSteps = 81.48732187778621;      // 256 / 3.141593
constexpr double kQuarterTurn = 7333.858969000759;     // 90 x kAngleSteps
constexpr double kDistanceScale = 5.0;
constexpr double kZoomBase = 1.8;
// Beyond this the angle plus k, or a texture coordinate, could leave the
// 32-bit range, where only the plain path rounds as required.
constexpr int32_t kFastLimit = 1 << 30;
// Below 2^31 a double's step is at most 2^-22, so angle + k rounds by at most
// 2^-23: an angle further than this from a half step rounds as angle alone.
constexpr double kHalfStepClearance = 1.0 / (1 << 20);

using FastPath = void (*)(const RotozoomFrame&);

// Asked once, at the first frame.
FastPath fast_path() {
#if defined(__wasm_simd128__)
  // A WebAssembly build with vectors runs only where they are.
  return draw_rotozoom_simd128;
#else
  static const FastPath chosen =
      processor_has_avx2() ? draw_rotozoom_avx2 : draw_rotozoom_scalar;
  return chosen;
#endif
}

}  // namespace

double RotozoomScene::angle(int32_t x, int32_t y) {
  return maths::atan2(y - 240.0, x - 320.0) * kAngleSteps + kQuarterTurn;
}

void RotozoomScene::prepare(Show&) {
  if (tables_ != nullptr && own_ == nullptr) return;
  if (own_ == nullptr) own_ = std::make_unique<Tables>();
  Tables& t = *own_;
  for (int32_t i = 0; i < kTableSize; ++i) {
    t.sine[i] = maths::sin(i * kTableStep);
    t.cosine[i] = maths::cos(i * kTableStep);
    t.turns[2 * i] = t.cosine[i];
    t.turns[2 * i + 1] = t.sine[i];
  }
  for (int32_t y = 0; y < kDistanceRows; ++y) {
    for (int32_t x = 0; x < kScreenWidth; ++x) {
      const double dx = x - 320;
      const double dy = y - 240;
      t.distance[y * kScreenWidth + x] = std::sqrt(dx * dx + dy * dy) / kDistanceScale;
    }
  }
  t.exact.clear();
  t.exact_angle.clear();
  for (int32_t i = 0; i < kScreenPixels; ++i) {
    const int32_t x = i % kScreenWidth, y = i / kScreenWidth;
    const double a = angle(x, y);
    t.turn[i] = static_cast<uint16_t>(nearest(a) & 511);
    const bool drawable = x >= 1 && x <= 638 && y >= 1 && y <= 478;
    if (drawable && !steps_with_k(a)) {
      t.exact.push_back(i);
      t.exact_angle.push_back(a);
    }
  }
  tables_ = own_.get();
}

void RotozoomScene::borrow_tables(const Scene& prepared) {
  tables_ = static_cast<const RotozoomScene&>(prepared).tables_;
}

bool RotozoomScene::steps_with_k(double angle) {
  const double fraction = angle - std::floor(angle);
  return std::fabs(fraction - 0.5) > kHalfStepClearance;
}


void RotozoomScene::draw_frame(Show& show) {
  const double t1 = show.clock_seconds();
  const double t2 = show.clock_seconds();
  draw(show, time_counter(t1, t2));
}

int32_t RotozoomScene::time_counter(double t1, double t2) {
  return nearest((1000.0 * t2 - nearest(t1)) / 10.0);
}

void RotozoomScene::draw_plain(Show& show, int32_t k) {
  const double half = k / 2.0;
  const double quarter = k / 4.0;
  const Tables& t = *tables_;
  const double zoom = kZoomBase + t.sine[(static_cast<uint32_t>(k) * 3u) & 511];
  for (int32_t y = 0; y < kScreenHeight; ++y) {
    for (int32_t x = 0; x < kScreenWidth; ++x) {
      const double r = zoom * distance(x, y);
      const int32_t a = nearest(angle(x, y) + k) & 511;
      const int32_t u = nearest(r * t.cosine[a] + half);
      const int32_t v = nearest(r * t.sine[a] + quarter);
      show.frame.plot(x, y, show.images.tiles(u & 255, v & 255));
    }
  }
}

void RotozoomScene::draw(Show& show, int32_t k) {
  if (k <= -kFastLimit || k >= kFastLimit) {
    draw_plain(show, k);
    return;
  }
  fast_path()(fast_frame(show, k));
}

RotozoomFrame RotozoomScene::fast_frame(Show& show, int32_t k) {
  const Tables& t = *tables_;
  return {t.distance.data(),
          t.turn.data(),
          t.exact.data(),
          t.exact_angle.data(),
          static_cast<int32_t>(t.exact.size()),
          t.sine.data(),
          t.cosine.data(),
          t.turns.data(),
          show.images.slot7.data(),
          show.frame.data(),
          k};
}

void draw_rotozoom_exact_pixels(const RotozoomFrame& f) {
  const double zoom = kZoomBase + f.sine[(static_cast<uint32_t>(f.k) * 3u) & 511];
  for (int32_t n = 0; n < f.exact_count; ++n) {
    const int32_t i = f.exact[n];
    const double r = zoom * distance_row(f.distance, i / kScreenWidth)[i % kScreenWidth];
    const int32_t a = nearest(f.exact_angle[n] + f.k) & 511;
    const int32_t u = nearest(r * f.cosine[a] + f.k / 2.0);
    const int32_t v = nearest(r * f.sine[a] + f.k / 4.0);
    f.pixels[i] = f.texture[(u & 255) << 8 | (v & 255)];
  }
}

// One pixel at a time. With SSE2 the cosine and sine of the angle come in
// one load and u and v are worked out side by side, each lane rounding as
// nearest() does.
void draw_rotozoom_scalar(const RotozoomFrame& f) {
  const double half = f.k / 2.0;
  const double quarter = f.k / 4.0;
  const double zoom = kZoomBase + f.sine[(static_cast<uint32_t>(f.k) * 3u) & 511];
#if defined(__SSE2__)
  const __m128d drift = _mm_set_pd(quarter, half);
#endif
  for (int32_t y = 1; y <= 478; ++y) {
    const double* const distance = distance_row(f.distance, y);
    for (int32_t x = 1; x <= 638; ++x) {
      const int32_t i = y * kScreenWidth + x;
      const double r = zoom * distance[x];
      const int32_t a = (f.turn[i] + f.k) & 511;
#if defined(__SSE2__)
      const __m128d turn = _mm_load_pd(f.turns + 2 * a);
      const __m128i uv = _mm_cvtpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(r), turn), drift));
      const uint32_t u = static_cast<uint32_t>(_mm_cvtsi128_si32(uv));
      const uint32_t v = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(uv, 4)));
#else
      const uint32_t u = static_cast<uint32_t>(nearest(r * f.cosine[a] + half));
      const uint32_t v = static_cast<uint32_t>(nearest(r * f.sine[a] + quarter));
#endif
      f.pixels[i] = f.texture[(u & 255) << 8 | (v & 255)];
    }
  }
  draw_rotozoom_exact_pixels(f);
}

void RotozoomScene::draw_pass(Show& show, Phase) { draw_frame(show); }

// Every pass follows from the clock alone.
void RotozoomScene::advance_pass(Show&, Phase) {}

}  // namespace vesk
