#include "scenes/credits.h"

#include <algorithm>
#include <utility>


namespace vesk {

namespace {

// The credits, as written; prepare() upper-cases them, since only the
// capitals have glyphs.
constexpr std::array<std::string_view, kCreditsEntries> kCredits = {
    "Programming By",
    "The Vesk Crew",
    "and",
    "Many Helping Hands",
    "Graphics by",
    "The Vesk Crew",
    "And",
    "Its Asset Tools",
    "Music By",
    "The Vesk Crew",
    "Produced By",
    "Vesk Productions",
    "Huge Thanks to",
    "The SDL Team",
    "The Libopenmpt Team",
    "FreeType",
    "GCC",
    "Greetings To",
    "CMake",
    "Debian",
    "Linux",
    "The GNU Project",
    "GoogleTest",
    "Google Benchmark",
    "Libpng",
    "Zlib",
    "Xvfb",
    "Git",
    "Bash",
    "Coreutils",
    "GNU Make",
    "Ninja",
    "GDB",
    "Valgrind",
    "FFmpeg",
    "LLVM",
    "OpenMPT",
    "Mesa",
    "ALSA",
    "PulseAudio",
    "PipeWire",
    "The X Window System",
    "Wayland",
    "Python",
    "Perl",
    "Vim",
    "GNU Emacs",
    "Pkgconf",
    "Free Software Makers",
    "And all",
    "Our Fans",
    "And Friends!",
    "",
    "Cheers For Watching",
    "MR Escape To Exit",
    "",
};

constexpr char upper_case(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Every line must fit the 640 columns and the strip, and after upper-casing
// name only the 64 cells of the font sheet.
constexpr bool fits_the_font(std::string_view text) {
  if (text.size() > static_cast<size_t>(kMaxLineLength)) return false;
  for (char c : text) {
    const char u = upper_case(c);
    if (u < 32 || u > 95) return false;
  }
  return true;
}
static_assert(std::all_of(kCredits.begin(), kCredits.end(), fits_the_font));
static_assert(kCredits[1] == kCredits[5], "graphics by the same crew as the programming");

constexpr int32_t kLastEntry = kCreditsEntries - 1;
constexpr int32_t kTextRow = 224;        // a letter's top is at this row plus its y
constexpr double kStartHeight = -60.0;   // letters start inside the upper bar
constexpr double kRestHeight = 32.0;
constexpr double kBounce = 0.75;         // speed kept by a bounce
constexpr int32_t kDissolveColumns = 17; // erased per frame: one more than the step
constexpr int32_t kLastDissolveStart = 638;

}  // namespace

void Finale::prepare(Show&) {
  for (int32_t i = 0; i < kCreditsEntries; ++i) {
    credits_[i].assign(kCredits[i]);
    std::transform(credits_[i].begin(), credits_[i].end(), credits_[i].begin(), upper_case);
  }
  text_state_ = lay_out_line;
  line_number_ = 0;
  rounds_ = 0;
  line_hold_time_ = 4000;
  dissolve_step_ = 16;
  floor_.prepare_floor();
}

void Finale::enter(Show& show) {
  line_start_time_ = show.clock_milliseconds();
  floor_.reset_floor();
}

void Finale::draw_pass(Show& show, Phase phase) {
  draw_background(show, phase == Phase::hold, show.now());
}

void Finale::advance_pass(Show& show, Phase phase) {
  if (phase != Phase::hold) {
    draw_pass(show, phase);
    return;
  }
  floor_.draw_floor_buffer(show.frame);
  floor_.advance_floor(show.random, show.now());
}

void Finale::after_state_step(Show& show, Phase phase, double now) {
  // The text machine freezes outside the show, so the line vanishes at once
  // when the fade-out begins.
  if (phase == Phase::hold) text_step(show, now);
  if (show.key_string.is(kKeyTab)) floor_.new_motion_mode(show.random);
}

void Finale::draw_background(Show& show, bool showing, double now) {
  FrameBuffer& frame = show.frame;
  if (showing) {
    frame.clear();
  } else {
    // Only the band is blacked out: the floor and its reflection cover the rest.
    frame.fill_rectangle(0, 170, 640, 150, 0, 0, 0);
  }
  floor_.draw_floor(frame);
  floor_.advance_floor(show.random, now);
  floor_.draw_reflection(frame);
  frame.fill_rectangle(0, 160, 640, 21, 0, 0, 0);
  frame.fill_rectangle(0, 300, 640, 21, 0, 0, 0);
}

void Finale::text_step(Show& show, double now) {
  switch (text_state_) {
    case lay_out_line:
      lay_out(show.random, credits_[line_number_]);
      strip_.fill(0);
      strip_drawn_ = false;
      new_column_order(show.random);
      dissolve_position_ = 0;
      line_start_time_ = now;
      text_state_ = falling;
      break;

    case falling:
      for (int32_t i = 0; i < letter_count_; ++i) {
        Letter& l = letters_[i];
        l.vy = l.vy + l.accel;
        l.y = l.y + l.vy;
        if (l.y > kRestHeight) {
          l.y = kRestHeight;
          l.vy = -l.vy * kBounce;
        }
        draw_glyph(show, nearest(l.x), nearest(kTextRow + l.y), l.cell);
      }
      strip_drawn_ = true;
      if (now >= line_start_time_ + line_hold_time_) text_state_ = dissolving;
      break;

    case dissolving:
      if (dissolve_position_ > kLastDissolveStart) {
        text_state_ = next_entry;
        break;
      }
      for (int32_t j = 0; j < kDissolveColumns; ++j) {
        const int32_t column = column_order_[dissolve_position_ + j];
        for (int32_t y = 0; y < kGlyphSize; ++y) strip_[y * kStripColumns + column] = 0;
      }
      draw_strip(show.frame);
      dissolve_position_ += dissolve_step_;
      break;

    case next_entry:
      letter_count_ = 0;
      ++line_number_;
      if (line_number_ > kLastEntry) {
        line_number_ = 0;
        ++rounds_;
      }
      text_state_ = lay_out_line;
      break;
  }
}

void Finale::lay_out(Random& random, std::string_view text) {
  // Longer texts would run off the strip; the credits list never has one.
  const int32_t n = static_cast<int32_t>(std::min<size_t>(text.size(), kMaxLineLength));
  const int32_t x0 = (kScreenWidth - kGlyphSize * n) / 2;
  for (int32_t i = 0; i < n; ++i) {
    Letter& l = letters_[i];
    l.x = x0 + kGlyphSize * i;
    l.y = kStartHeight;
    l.vy = random.random_real(0.01, 0.95);
    l.accel = random.random_real(0.3, 0.5);
    // A character without a cell shows as a gap, like a space.
    const int32_t cell = static_cast<unsigned char>(text[i]) - 32;
    l.cell = cell >= 0 && cell < 64 ? cell : 0;
  }
  letter_count_ = n;
}

void Finale::draw_glyph(Show& show, int32_t x, int32_t y, int32_t cell) {
  // Column by column: the font store keeps a column's rows close together.
  // Every pixel lands in a place of its own, so the order changes nothing.
  for (int32_t k = 0; k < kGlyphSize; ++k) {
    for (int32_t r = 0; r < kGlyphSize; ++r) {
      const uint32_t v = show.images.glyph(cell, k, r);
      // Black is transparent. The strip keeps the glyph where it will rest.
      if (v > 0) {
        show.frame.plot(x + k, y + r, v);
        strip_[r * kStripColumns + x + k] = v;
      }
    }
  }
}

void Finale::new_column_order(Random& random) {
  for (int32_t i = 0; i < kStripColumns; ++i) column_order_[i] = i;
  for (int32_t i = 0; i < kStripColumns; ++i) {
    const int32_t a = random.random_integer(0, kStripColumns - 1);
    const int32_t b = random.random_integer(0, kStripColumns - 1);
    std::swap(column_order_[a], column_order_[b]);
  }
}

void Finale::draw_strip(FrameBuffer& frame) {
  for (int32_t y = 0; y < kGlyphSize; ++y) {
    for (int32_t x = 0; x < kScreenWidth; ++x) {
      frame.plot(x, kStripTop + y, strip_[y * kStripColumns + x]);
    }
  }
}

void Finale::save(StateWriter& out, bool running) const {
  out.put(line_number_);
  out.put(rounds_);
  out.put(letters_);
  out.put(letter_count_);
  out.put(column_order_);
  out.put(dissolve_position_);
  out.put(text_state_);
  out.put(strip_drawn_);
  out.put(line_start_time_);
  floor_.save(out, running);
}

void Finale::restore(StateReader& in, Show& show, bool running) {
  in.get(line_number_);
  in.get(rounds_);
  in.get(letters_);
  in.get(letter_count_);
  in.get(column_order_);
  in.get(dissolve_position_);
  in.get(text_state_);
  in.get(strip_drawn_);
  in.get(line_start_time_);
  floor_.restore(in, running);
  rebuild_strip(show);
}

void Finale::rebuild_strip(const Show& show) {
  strip_.fill(0);
  if (!strip_drawn_) return;
  for (int32_t i = 0; i < letter_count_; ++i) {
    const int32_t x = nearest(letters_[i].x);
    for (int32_t k = 0; k < kGlyphSize; ++k) {
      for (int32_t r = 0; r < kGlyphSize; ++r) {
        const uint32_t v = show.images.glyph(letters_[i].cell, k, r);
        if (v > 0) strip_[r * kStripColumns + x + k] = v;
      }
    }
  }
  // Each dissolve pass erases seventeen entries from its position on, so
  // once it has moved on, every entry up to the position is erased.
  if (dissolve_position_ > 0) {
    const int32_t last = std::min(dissolve_position_, kStripColumns - 1);
    for (int32_t j = 0; j <= last; ++j) {
      for (int32_t y = 0; y < kGlyphSize; ++y) strip_[y * kStripColumns + column_order_[j]] = 0;
    }
  }
}

}  // namespace vesk
