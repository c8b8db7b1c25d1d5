#include "effects/title.h"

#include <algorithm>

#include "shell/scene_loop.h"

namespace vesk {

namespace {

// Columns and rows handled together, so that both the column-major picture
// and the row-major frame are walked within cache-sized pieces.
constexpr int32_t kTileColumns = 16;
constexpr int32_t kTileRows = 32;

}  // namespace

void TitleScene::prepare(Show&) {}

void TitleScene::run(Show& show, int32_t duration) {
  run_first_scene(show, duration, [&] { draw_frame(show); });
}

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
      if (v > 0) {
        show.frame.plot(x, y, static_cast<uint32_t>(v));
        reveal_[x * kRevealRows + y + 1] = v;
      }
    }
  }
  for (int32_t y = line; y < kScreenHeight; ++y) {
    for (int32_t x = 0; x < kScreenWidth; ++x) {
      const int32_t v = revealed(x, line - 1);
      if (v > 0) show.frame.plot(x, y, static_cast<uint32_t>(v));
    }
  }
  advance_reveal_line(show);
}

void TitleScene::draw_frame(Show& show) {
  const uint32_t* picture = show.images.slot0.data();  // [x][y], 480 rows a column
  uint32_t* frame = show.frame.data();
  const int32_t line = reveal_line_;

  // The revealed rows, tile by tile. Every picture pixel above 0 goes to the
  // reveal buffer; only those inside the drawable area reach the screen.
  for (int32_t y0 = 0; y0 < line; y0 += kTileRows) {
    const int32_t y1 = std::min(y0 + kTileRows, line);
    for (int32_t x0 = 0; x0 < kScreenWidth; x0 += kTileColumns) {
      for (int32_t x = x0; x < x0 + kTileColumns; ++x) {
        const uint32_t* column = picture + x * 480;
        int32_t* copy = &reveal_[x * kRevealRows + 1];
        const bool visible_column = x >= 1 && x <= 638;
        for (int32_t y = y0; y < y1; ++y) {
          const int32_t v = static_cast<int32_t>(column[y]);
          if (v > 0) {
            copy[y] = v;
            if (visible_column && y >= 1 && y <= 478) frame[y * kScreenWidth + x] = column[y];
          }
        }
      }
    }
  }

  // The streaks: every remaining row repeats the last revealed row (row -1,
  // all 0, before the first).
  std::array<int32_t, kScreenWidth> streak;
  for (int32_t x = 0; x < kScreenWidth; ++x) streak[x] = revealed(x, line - 1);
  for (int32_t y = std::max(line, 1); y <= 478; ++y) {
    uint32_t* row = frame + y * kScreenWidth;
    for (int32_t x = 1; x <= 638; ++x) {
      if (streak[x] > 0) row[x] = static_cast<uint32_t>(streak[x]);
    }
  }

  advance_reveal_line(show);
}

}  // namespace vesk
