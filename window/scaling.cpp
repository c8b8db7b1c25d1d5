/*
 * Turns a picture of 32-bit pixels into window rows of the screen's format by working out the
 * mapping once and then handling one source row at a time. prepare() fixes the placement, fills
 * the column and row tables and picks a converter and a widener; it has to come before
 * clear_borders(), draw() and draw_changes(), which rely on them. Both drawing calls pass source
 * rows to draw_row(), which converts, widens and repeats them. draw_changes() also keeps a record
 * per row of what the window shows, so that rows that stay can be skipped. draw_scaled_plain()
 * uses the same letterbox() and scaled_index() but no tables.
 */
#include "window/scaling.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/processor.h"
#include "window/scaling_variants.h"

namespace vesk {

namespace scaling {

namespace {

// Looks up each window pixel in spread.columns, so it works for any ratio, reductions included.
// `from` counts window pixels, not bytes: a caller that has already written the pixels before it
// gets just the remainder filled in.
template <int32_t bytes>
void widen_rest(const uint8_t* source, const Spread& spread, int32_t from, uint8_t* destination) {
  if (from >= spread.width) return;
  uint8_t* const first = destination + static_cast<std::ptrdiff_t>(from) * bytes;
  uint8_t* out = first;
  for (int32_t i = from; i < spread.width; ++i, out += bytes) {
    std::memcpy(out, source + static_cast<std::ptrdiff_t>(spread.columns[i]) * bytes, bytes);
  }
}

}  // namespace

void widen_rest2(const uint8_t* source, const Spread& spread, int32_t from, uint8_t* destination) {
  widen_rest<2>(source, spread, from, destination);
}
void widen_rest3(const uint8_t* source, const Spread& spread, int32_t from, uint8_t* destination) {
  widen_rest<3>(source, spread, from, destination);
}
void widen_rest4(const uint8_t* source, const Spread& spread, int32_t from, uint8_t* destination) {
  widen_rest<4>(source, spread, from, destination);
}

void plain_widen2(const uint8_t* source, const Spread& spread, uint8_t* destination) {
  widen_rest<2>(source, spread, 0, destination);
}
void plain_widen3(const uint8_t* source, const Spread& spread, uint8_t* destination) {
  widen_rest<3>(source, spread, 0, destination);
}
void plain_widen4(const uint8_t* source, const Spread& spread, uint8_t* destination) {
  widen_rest<4>(source, spread, 0, destination);
}

}  // namespace scaling

// Example: a 640 x 400 picture in a 1920 x 1080 window. With whole_multiples, min(3, 2) = 2 gives
// 1280 x 800 at (320, 140). Without, 1920 * 400 exceeds 1080 * 640, so the height limits: 1728 x
// 1080 at (96, 0).
Placement letterbox(int32_t window_width, int32_t window_height, int32_t width, int32_t height,
                    bool whole_multiples) {
  // The zero placement tells the drawing calls to do nothing; the check also keeps the divisions
  // below from dividing by zero.
  if (window_width <= 0 || window_height <= 0 || width <= 0 || height <= 0) return {};
  Placement p;
  const int32_t whole = std::min(window_width / width, window_height / height);
  // A picture larger than the window has whole == 0 and falls through to the fitted size, so it is
  // reduced rather than left out.
  if (whole_multiples && whole >= 1) {
    p.width = width * whole;
    p.height = height * whole;
  } else if (int64_t{window_width} * height <= int64_t{window_height} * width) {
    // Compare the aspects without division: the side that limits is used whole.
    p.width = window_width;
    // Multiplied in 64 bits before dividing, so the product cannot overflow. A very flat picture
    // may round down to height 0, which draw() and draw_changes() check for.
    p.height = static_cast<int32_t>(int64_t{window_width} * height / width);
  } else {
    p.height = window_height;
    p.width = static_cast<int32_t>(int64_t{window_height} * width / height);
  }
  // A repeat count is kept in a byte: no more than 255 times the picture.
  p.width = std::min(p.width, 255 * width);
  p.height = std::min(p.height, 255 * height);
  p.x = (window_width - p.width) / 2;
  p.y = (window_height - p.height) / 2;
  return p;
}

// (i + 1/2) * original / scaled with both sides doubled to stay in integers. From 2 to 3 pixels, i
// = 0, 1, 2 give 2/6, 6/6, 10/6, so 0, 1, 1. For i in 0..scaled - 1 the result stays below
// original and never decreases as i grows; prepare() relies on both. scaled must not be 0.
int32_t scaled_index(int32_t i, int32_t scaled, int32_t original) {
  return static_cast<int32_t>((2 * int64_t{i} + 1) * original / (2 * int64_t{scaled}));
}

const WidenerSet& plain_wideners() {
  using namespace scaling;
  // The same three functions serve in each role because they read nothing but the columns. The
  // limit of 255 is the largest count a byte holds and the most letterbox() allows, so this set
  // can take over from any other.
  static constexpr WidenerSet kPlain{"plain",
                                     {plain_widen2, plain_widen3, plain_widen4},
                                     {plain_widen2, plain_widen3, plain_widen4},
                                     {plain_widen2, plain_widen3, plain_widen4},
                                     {plain_widen2, plain_widen3, plain_widen4},
                                     {255, 255, 255}};
  return kPlain;
}

const WidenerSet* sse2_wideners() { return scaling::sse2_set(); }

// The processor is asked first, so the set is not handed out where its instructions would not run.
const WidenerSet* avx2_wideners() { return processor_has_avx2() ? scaling::avx2_set() : nullptr; }

const WidenerSet& fastest_wideners() {
  // A static local is initialised once, even if several threads arrive together; later calls
  // return the same set.
  static const WidenerSet& chosen = []() -> const WidenerSet& {
    if (const WidenerSet* set = avx2_wideners()) return *set;
    if (const WidenerSet* set = sse2_wideners()) return *set;
    return plain_wideners();
  }();
  return chosen;
}

void ScaledPicture::prepare(int32_t format, int32_t window_width, int32_t window_height,
                            int32_t width, int32_t height, bool whole_multiples) {
  prepare(format, window_width, window_height, width, height, whole_multiples,
          fastest_converters(), fastest_wideners());
}

// May be called again for a new size or format: the tables are refilled and the record of what the
// window shows is reset. `format` indexes the tables unchecked.
void ScaledPicture::prepare(int32_t format, int32_t window_width, int32_t window_height,
                            int32_t width, int32_t height, bool whole_multiples,
                            const ConverterSet& converters, const WidenerSet& wideners) {
  bytes_ = kPixelFormats[format].bytes_per_pixel();
  window_width_ = window_width;
  window_height_ = window_height;
  width_ = width;
  height_ = height;
  placement_ = letterbox(window_width, window_height, width, height, whole_multiples);

  const int32_t window_columns = placement_.width;
  repeats_.assign(static_cast<size_t>(width), 0);
  columns_.assign(static_cast<size_t>(window_columns), 0);
  int32_t most = 0;
  for (int32_t i = 0; i < window_columns; ++i) {
    columns_[i] = scaled_index(i, window_columns, width);
    // The count is a byte and cannot wrap, since letterbox() keeps the width within 255 times the
    // picture. `most` later decides whether the set's counted widener can be used.
    most = std::max<int32_t>(most, ++repeats_[columns_[i]]);
  }
  // Groups of 8 window pixels for the enlarging wideners, as long as the 8
  // source pixels from the group's first lie in the row.
  group_first_.clear();
  group_lanes_.clear();
  // Example: 16 source pixels over 24 window pixels. Group 0 starts at source pixel 0 with lanes 0
  // 1 1 2 3 3 4 5, group 1 at 5 with lanes 0 1 2 2 3 4 4 5. Group 2 would start at 11, and 11 + 8
  // is past 16, so there are two groups.
  for (int32_t g = 0; 8 * g + 8 <= window_columns; ++g) {
    const int32_t first = columns_[8 * g];
    // The columns never decrease, so no later group could fit either.
    if (first + 8 > width) break;
    group_first_.push_back(first);
    for (int32_t k = 0; k < 8; ++k) {
      // In a strong reduction the distance can exceed a byte. The clamp does no harm there,
      // because the enlarging wideners that use the lanes are chosen only when the window row is
      // at least as wide as the source.
      group_lanes_.push_back(static_cast<uint8_t>(std::min(columns_[8 * g + k] - first, 255)));
    }
  }
  // Taken after the group tables are complete: a push_back may move their storage and leave these
  // pointers dangling.
  spread_ = {width,
             window_columns,
             repeats_.data(),
             columns_.data(),
             group_first_.data(),
             group_lanes_.data(),
             static_cast<int32_t>(group_first_.size())};
  // The counts add up to the placement's height, which keeps the drawing loops inside the
  // picture's window rows. In a reduction some are 0.
  row_repeats_.assign(static_cast<size_t>(height), 0);
  for (int32_t i = 0; i < placement_.height; ++i) {
    ++row_repeats_[scaled_index(i, placement_.height, height)];
  }
  // Four bytes a pixel is enough for each of the formats, which take 2 to 4.
  row_.assign(static_cast<size_t>(width) * 4, 0);
  window_row_.assign(static_cast<size_t>(window_columns) * bytes_, 0);
  shown_kind_.assign(static_cast<size_t>(height), Shown::unknown);
  uniform_colour_.assign(static_cast<size_t>(height), 0);
  all_changed_ = true;
  comparing_ = true;
  rest_ = 0;

  convert_ = converters.convert[format];
  converted_is_source_ = format == 0;  // rgb32 holds the frame buffer's own words
  const int32_t w = bytes_ - 2;
  // Cleared first, as an earlier prepare() may have set it for another size.
  widen_streamed_ = nullptr;
  // From the most special to the most general. Exactly double or triple width means each source
  // pixel has that same repeat count, so those wideners need no tables. The streamed one also
  // needs a source width that is a multiple of 8.
  if (window_columns == 2 * width) {
    widen_ = wideners.twice[w];
    if (bytes_ == 4 && width % 8 == 0) widen_streamed_ = wideners.twice4_streamed;
  } else if (window_columns == 3 * width) {
    widen_ = wideners.thrice[w];
  } else if (window_columns >= width && wideners.enlarged[w] != nullptr) {
    widen_ = wideners.enlarged[w];
  } else if (most <= wideners.counted_limit[w]) {
    widen_ = wideners.counted[w];
  } else {
    // Some pixel repeats more often than the set's counted widener can handle; the plain one takes
    // any count that can occur here.
    widen_ = plain_wideners().counted[w];
  }
}

void ScaledPicture::clear_borders(void* target, int32_t pitch) const {
  auto* base = static_cast<uint8_t*>(target);
  const Placement& p = placement_;
  const size_t row_bytes = static_cast<size_t>(window_width_) * bytes_;
  for (int32_t y = 0; y < window_height_; ++y) {
    uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * pitch;
    // An empty placement has no picture columns, so the whole row is border.
    if (y < p.y || y >= p.y + p.height || p.width == 0) {
      std::memset(row, 0, row_bytes);
      continue;
    }
    std::memset(row, 0, static_cast<size_t>(p.x) * bytes_);
    const int32_t right = p.x + p.width;
    std::memset(row + static_cast<size_t>(right) * bytes_, 0,
                static_cast<size_t>(window_width_ - right) * bytes_);
  }
}

// Makes the first window row of a source row and repeats it downwards. `repeats` must be at least
// 1; both callers skip rows with 0.
void ScaledPicture::draw_row(const uint32_t* source, uint8_t* row, int32_t pitch,
                             int32_t repeats, bool converted) {
  // What the wideners read: the source itself, or its row converted.
  const auto from = [&] {
    if (converted_is_source_) return reinterpret_cast<const uint8_t*>(source);
    if (!converted) convert_(source, row_.data(), width_);
    return static_cast<const uint8_t*>(row_.data());
  };
  // The pitch is checked as well as the first row, so that each of the repeated rows begins on a
  // 32-byte boundary too. This widener writes all the repeats itself.
  if (streaming_ && widen_streamed_ != nullptr && reinterpret_cast<uintptr_t>(row) % 32 == 0 &&
      pitch % 32 == 0) {
    widen_streamed_(from(), spread_, row, pitch, repeats);
    return;
  }
  // Streamed, the row is made in a buffer this processor keeps at hand and
  // only then sent to each window row that shows it.
  uint8_t* const out = streaming_ ? window_row_.data() : row;
  const size_t row_bytes = static_cast<size_t>(placement_.width) * bytes_;
  // At equal width there is nothing to widen: the converter writes straight to the output, or the
  // row that shows() left in row_ is copied.
  if (placement_.width == width_ && !converted) {
    convert_(source, out, width_);
  } else if (placement_.width == width_) {
    std::memcpy(out, row_.data(), row_bytes);
  } else {
    widen_(from(), spread_, out);
  }
  // The window rows that show this source row again are copies of the first.
  if (streaming_) {
    // Starts at 0, since the finished row is still only in window_row_; the loop for ordinary
    // stores starts at 1, since its first row is already in place.
    for (int32_t k = 0; k < repeats; ++k) {
      scaling::stream_row(row + static_cast<std::ptrdiff_t>(k) * pitch, out, row_bytes);
    }
    return;
  }
  for (int32_t k = 1; k < repeats; ++k) {
    std::memcpy(row + static_cast<std::ptrdiff_t>(k) * pitch, row, row_bytes);
  }
}

// Records nothing in shown_kind_, so a draw_changes() on the same window afterwards needs forget()
// first.
void ScaledPicture::draw(const uint32_t* pixels, void* target, int32_t pitch) {
  const Placement& p = placement_;
  if (p.width == 0 || p.height == 0) return;
  uint8_t* row = static_cast<uint8_t*>(target) + static_cast<std::ptrdiff_t>(p.y) * pitch +
                 static_cast<std::ptrdiff_t>(p.x) * bytes_;
  for (int32_t sy = 0; sy < height_; ++sy) {
    const int32_t repeats = row_repeats_[sy];
    if (repeats == 0) continue;
    draw_row(pixels + static_cast<size_t>(sy) * width_, row, pitch, repeats);
    row += static_cast<std::ptrdiff_t>(repeats) * pitch;
  }
  // Streaming stores are weakly ordered; one fence after the last row is enough for the whole
  // picture.
  if (streaming_) scaling::stream_fence();
}

namespace {

// Whether a window row of 32-bit pixels shows each source pixel twice over:
// the two window pixels of each source pixel, 4 source pixels at a time,
// which the compiler puts in vector registers.
bool shows_doubled(const uint32_t* window, const uint32_t* source, int32_t count) {
  int32_t x = 0;
  for (; x + 4 <= count; x += 4) {
    uint32_t differ = 0;
    for (int32_t k = 0; k < 4; ++k) {
      // Differences are gathered with OR instead of branching per pixel; the result is 0 only if
      // all eight window pixels match.
      differ |= (window[2 * (x + k)] ^ source[x + k]) | (window[2 * (x + k) + 1] ^ source[x + k]);
    }
    if (differ != 0) return false;
  }
  for (; x < count; ++x) {
    if (window[2 * x] != source[x] || window[2 * x + 1] != source[x]) return false;
  }
  return true;
}

// Whether every pixel of the row is its first: 16 at a time, which the
// compiler puts in vector registers, stopping at the first group that is not.
bool one_colour(const uint32_t* row, int32_t count) {
  // Needs count >= 1, which holds because draw_changes() returns early for an empty placement.
  const uint32_t first = row[0];
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    uint32_t differ = 0;
    for (int32_t k = 0; k < 16; ++k) differ |= row[i + k] ^ first;
    if (differ != 0) return false;
  }
  for (; i < count; ++i) {
    if (row[i] != first) return false;
  }
  return true;
}

}  // namespace

RowSpan ScaledPicture::draw_changes(const uint32_t* pixels, void* target, int32_t pitch) {
  const Placement& p = placement_;
  RowSpan drawn{p.y, p.y};
  if (p.width == 0 || p.height == 0) return drawn;
  const size_t row_words = static_cast<size_t>(width_);
  uint8_t* row = static_cast<uint8_t*>(target) + static_cast<std::ptrdiff_t>(p.y) * pitch +
                 static_cast<std::ptrdiff_t>(p.x) * bytes_;
  int32_t window_row = p.y;
  bool any = false;
  // Of the rows compared with what the window shows: how many were the same.
  int32_t same_rows = 0;
  int32_t changed_rows = 0;
  for (int32_t sy = 0; sy < height_; ++sy) {
    const int32_t repeats = row_repeats_[sy];
    if (repeats == 0) continue;  // a row the window does not show
    const uint32_t* source = pixels + sy * row_words;
    Shown& kind = shown_kind_[sy];
    // One look along the row, which the show has just drawn, tells most rows
    // that stay: the black ones.
    const bool uniform = one_colour(source, width_);
    bool same = false;
    bool converted = false;  // row_ holds the row converted, by shows()
    // After prepare() or forget() the recorded kinds no longer describe the window, so none is
    // consulted.
    if (!all_changed_) {
      if (uniform) {
        // Decided from the recorded colour alone, without reading the window; such rows are left
        // out of the counts below.
        same = kind == Shown::uniform && uniform_colour_[sy] == source[0];
      } else if (kind == Shown::drawn) {
        same = shows(source, row);
        // shows() has just converted this row into row_, so draw_row() need not do it again.
        converted = !converted_is_source_;
        ++(same ? same_rows : changed_rows);
      }
    }
    if (!same) {
      draw_row(source, row, pitch, repeats, converted);
      if (uniform) {
        kind = Shown::uniform;
        uniform_colour_[sy] = source[0];
      } else if (comparing_) {
        kind = Shown::drawn;
      } else {
        // While resting, a redrawn row is not marked for comparison, so the next pass draws it
        // without reading the window.
        kind = Shown::unknown;
      }
      // The span runs over unchanged rows in between. At double size with p.y = 40, changes in
      // source rows 3 and 5 give first = 46 and end = 52, with row 4 included.
      if (!any) drawn.first = window_row;
      drawn.end = window_row + repeats;
      any = true;
    }
    row += static_cast<std::ptrdiff_t>(repeats) * pitch;
    window_row += repeats;
  }
  all_changed_ = false;
  // Reading a window row back costs a fraction of drawing it again (which
  // writes every window row that shows it): comparing pays while at least one
  // compared row in five was found unchanged. Rows still marked drawn are
  // compared even while resting; they are the ones that have stayed.
  if (comparing_ && same_rows * 4 < changed_rows) {
    comparing_ = false;
    rest_ = kCompareRest;
  } else if (!comparing_ && --rest_ <= 0) {
    comparing_ = true;
  }
  if (streaming_ && any) scaling::stream_fence();
  return drawn;
}

// Reads just the first of the repeated window rows, as the others are copies of it. Unless the
// source needs no conversion, it leaves the converted row in row_, which draw_changes() passes on
// to draw_row().
bool ScaledPicture::shows(const uint32_t* source, const uint8_t* row) {
  const int32_t columns = placement_.width;
  if (converted_is_source_ && columns == 2 * width_) {
    return shows_doubled(reinterpret_cast<const uint32_t*>(row), source, width_);
  }
  const uint8_t* converted = reinterpret_cast<const uint8_t*>(source);
  if (!converted_is_source_) {
    convert_(source, row_.data(), width_);
    converted = row_.data();
  }
  if (columns == width_) {
    return std::memcmp(row, converted, static_cast<size_t>(width_) * bytes_) == 0;
  }
  // Each window pixel against the source pixel it shows.
  if (bytes_ == 4) {
    const auto* window = reinterpret_cast<const uint32_t*>(row);
    const auto* from = reinterpret_cast<const uint32_t*>(converted);
    uint32_t differ = 0;
    // No early exit: the loop runs the full row and tests once at the end.
    for (int32_t i = 0; i < columns; ++i) differ |= window[i] ^ from[columns_[i]];
    return differ == 0;
  }
  for (int32_t i = 0; i < columns; ++i) {
    if (std::memcmp(row + static_cast<size_t>(i) * bytes_,
                    converted + static_cast<size_t>(columns_[i]) * bytes_, bytes_) != 0) {
      return false;
    }
  }
  return true;
}

// Takes source rows, not window rows. Out-of-range values are clamped, and an end before first
// gives an empty range. A row marked unknown matches neither test in draw_changes() and so is
// drawn again.
void ScaledPicture::forget_rows(int32_t first, int32_t end) {
  first = std::clamp(first, 0, height_);
  end = std::clamp(end, first, height_);
  std::fill(shown_kind_.begin() + first, shown_kind_.begin() + end, Shown::unknown);
}

void draw_scaled_plain(const uint32_t* pixels, int32_t width, int32_t height, int32_t format,
                       int32_t window_width, int32_t window_height, void* target, int32_t pitch,
                       bool whole_multiples) {
  const int32_t bytes = kPixelFormats[format].bytes_per_pixel();
  const RowConverter convert = plain_converters().convert[format];
  const Placement p = letterbox(window_width, window_height, width, height, whole_multiples);
  for (int32_t y = 0; y < window_height; ++y) {
    uint8_t* out = static_cast<uint8_t*>(target) + static_cast<std::ptrdiff_t>(y) * pitch;
    // False for each row when the placement is empty, so scaled_index() is not called with a
    // scaled size of 0.
    const bool row_inside = y >= p.y && y < p.y + p.height;
    const uint32_t* source =
        row_inside ? pixels + static_cast<size_t>(scaled_index(y - p.y, p.height, height)) * width
                   : nullptr;
    for (int32_t x = 0; x < window_width; ++x, out += bytes) {
      if (!row_inside || x < p.x || x >= p.x + p.width) {
        std::memset(out, 0, bytes);
        continue;
      }
      // Converts a single pixel at a time, so neither wideners nor repeat counts play a part in
      // the result.
      convert(source + scaled_index(x - p.x, p.width, width), out, 1);
    }
  }
}

}  // namespace vesk
