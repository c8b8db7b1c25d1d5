#include "scenes/title.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif


namespace vesk {

namespace {

// Columns 1..638 of one screen row := the row of values given, where a value
// is above 0; the rest of the row stays as it is.
void draw_row(uint32_t* target, const int32_t* values) {
  for (int32_t x = 1; x < 4; ++x) {
    if (values[x] > 0) target[x] = static_cast<uint32_t>(values[x]);
  }
  int32_t x = 4;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; x + 4 <= kScreenWidth - 4; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + x));
    __m128i* pixels = reinterpret_cast<__m128i*>(target + x);
    const __m128i drawn = _mm_cmpgt_epi32(v, zero);
    _mm_storeu_si128(pixels, _mm_or_si128(_mm_and_si128(drawn, v),
                                          _mm_andnot_si128(drawn, _mm_loadu_si128(pixels))));
  }
#elif defined(__wasm_simd128__)
  const v128_t zero = wasm_i32x4_splat(0);
  for (; x + 4 <= kScreenWidth - 4; x += 4) {
    const v128_t v = wasm_v128_load(values + x);
    uint32_t* pixels = target + x;
    wasm_v128_store(pixels, wasm_v128_bitselect(v, wasm_v128_load(pixels), wasm_i32x4_gt(v, zero)));
  }
#endif
  for (; x < kScreenWidth - 1; ++x) {
    if (values[x] > 0) target[x] = static_cast<uint32_t>(values[x]);
  }
}

}  // namespace

void TitleScene::prepare(Show&) {}


int32_t TitleScene::picture_height(const Show& show) {
  return std::clamp(show.images.height[0], 0, kScreenHeight);
}

void TitleScene::advance_reveal_line(const Show& show) {
  reveal_line_ += 1;
  const int32_t height = picture_height(show);
  if (reveal_line_ > height) reveal_line_ = height;
}

void TitleScene::draw_frame_plain(Show& show) {
  const Images& images = show.images;
  const int32_t line = reveal_line_;
  for (int32_t y = 0; y <= line - 1; ++y) {
    for (int32_t x = 0; x < kScreenWidth; ++x) {
      const int32_t v = static_cast<int32_t>(images.title(x, y));
      if (v > 0) show.frame.plot(x, y, static_cast<uint32_t>(v));
    }
  }
  // The streaks: the latest revealed row's copy, nothing before the first.
  for (int32_t y = line; y < kScreenHeight; ++y) {
    for (int32_t x = 0; x < kScreenWidth; ++x) {
      const int32_t v = line > 0 ? static_cast<int32_t>(images.title(x, line - 1)) : 0;
      if (v > 0) show.frame.plot(x, y, static_cast<uint32_t>(v));
    }
  }
  advance_reveal_line(show);
}

// The plain frame, with the same pixels: each screen row from the picture row
// it shows.
void TitleScene::draw_frame(Show& show) {
  const int32_t line = reveal_line_;
  // Drawn again over the frame the last draw left, the rows above the last
  // reveal line come out as they are (the same values over themselves): only
  // the rows from there on change. Nothing changes once the reveal stops.
  int32_t first = 1;
  if (frame_line_ > 0 && frame_line_ <= line) first = line == frame_line_ ? 479 : frame_line_;
  if (line > 0) {
    const Images& images = show.images;
    uint32_t* frame = show.frame.data();
    // [y][x]: each picture row is a screen row. Through the palette, each
    // row's colours are looked up once: the streaks all repeat the same row.
    int32_t looked_up = -1;
    for (int32_t y = first; y <= 478; ++y) {
      const int32_t source_row = y < line ? y : line - 1;
      const int32_t* values = nullptr;
      if (!images.title_colours.empty()) {
        values = reinterpret_cast<const int32_t*>(images.title_colours.data()) +
                 source_row * kScreenWidth;
      } else {
        if (source_row != looked_up) look_up_row(images, source_row);
        looked_up = source_row;
        values = row_values_.data();
      }
      draw_row(frame + y * kScreenWidth, values);
    }
    frame_line_ = line;
  }
  advance_reveal_line(show);
}

void TitleScene::look_up_row(const Images& images, int32_t row) {
  const uint8_t* places = images.slot0.data() + row * kScreenWidth;
  const uint32_t* palette = images.title_palette.data();
  int32_t* values = row_values_.data();
  for (int32_t x = 0; x < kScreenWidth; x += 8) {
    uint64_t eight;
    std::memcpy(&eight, places + x, 8);
    for (int32_t k = 0; k < 8; ++k) {
      values[x + k] = static_cast<int32_t>(palette[eight & 0xFF]);
      eight >>= 8;
    }
  }
}

void TitleScene::enter(Show&) { frame_line_ = 0; }

void TitleScene::draw_pass(Show& show, Phase phase) {
  draw_frame(show);
  // A fade pass changes the frame once the picture is drawn.
  if (phase != Phase::hold) frame_line_ = 0;
}

void TitleScene::advance_pass(Show& show, Phase) {
  advance_reveal_line(show);
  frame_line_ = 0;
}

void TitleScene::save(StateWriter& out, bool) const { out.put(reveal_line_); }

void TitleScene::restore(StateReader& in, Show&, bool) {
  in.get(reveal_line_);
  frame_line_ = 0;
}

}  // namespace vesk
