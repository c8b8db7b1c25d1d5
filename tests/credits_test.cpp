// The credits list and the text machine: layout, falling and bouncing
// letters, the strip and its dissolve, and the list going round.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

#include "offline_show.h"
#include "scenes/credits.h"
#include "synthetic_font.h"

namespace vesk {
namespace {

using testing::OfflineShow;
using testing::fill_synthetic_font;
using testing::synthetic_glyph;

struct TextMachine : ::testing::Test {
  OfflineShow offline;
  Show& show = *offline.show;
  std::unique_ptr<Finale> finale = std::make_unique<Finale>();

  void SetUp() override {
    fill_synthetic_font(show.images);
    show.random.seed_random(4321);
    finale->prepare(show);
  }
  // One showing frame's text: the band is black again, as the loop leaves it.
  void step(double now) {
    show.frame.fill_rectangle(0, 150, 640, 180, 0, 0, 0);
    finale->text_step(show, now);
  }
  static double frame_ms(int32_t n) { return n / 60.0 * 1000.0; }

  // The glyph of letter i stands with its top-left corner at (x, y).
  void expect_glyph_at(int32_t i, int32_t x, int32_t y) {
    const int32_t cell = finale->letter(i).cell;
    for (int32_t r = 0; r < 32; ++r) {
      for (int32_t k = 0; k < 32; ++k) {
        const uint32_t v = synthetic_glyph(cell, k, r);
        if (v > 0) {
          ASSERT_EQ(show.frame.at(x + k, y + r), v) << "letter " << i;
        }
      }
    }
  }
};

TEST_F(TextMachine, CreditsAreUpperCasedAndFitTheScreenAndTheFont) {
  const struct {
    int32_t entry;
    const char* text;
  } fixed[] = {{0, "PROGRAMMING BY"}, {2, "AND"},          {4, "GRAPHICS BY"},
               {12, "HUGE THANKS TO"}, {17, "GREETINGS TO"}, {49, "AND ALL"},
               {51, "AND FRIENDS!"},   {52, ""},             {53, "CHEERS FOR WATCHING"},
               {54, "MR ESCAPE TO EXIT"}, {55, ""}};
  for (const auto& f : fixed) EXPECT_EQ(finale->credit(f.entry), f.text) << f.entry;
  EXPECT_EQ(finale->credit(5), finale->credit(1));

  const int32_t name_lines[] = {1, 3, 5, 7, 9, 11, 13, 14, 15, 16};
  std::vector<int32_t> names(std::begin(name_lines), std::end(name_lines));
  for (int32_t e = 18; e <= 48; ++e) names.push_back(e);
  for (int32_t e : names) {
    const std::string& s = finale->credit(e);
    EXPECT_FALSE(s.empty()) << e;
    EXPECT_LE(s.size(), 20u) << e;
    for (char c : s) EXPECT_TRUE(c == ' ' || (c >= 'A' && c <= 'Z')) << e << ": " << s;
  }
}

TEST_F(TextMachine, LaysLinesOutCentredOnA32PixelPitchWithTheirOwnSpeeds) {
  // Entry 48 has 20 characters, entry 53 has 19, entry 51 has 12.
  const struct {
    int32_t entry;
    int32_t length;
    int32_t first_x;
  } cases[] = {{48, 20, 0}, {53, 19, 16}, {51, 12, 128}, {52, 0, 0}};
  for (const auto& c : cases) {
    const std::string& text = finale->credit(c.entry);
    ASSERT_EQ(static_cast<int32_t>(text.size()), c.length) << c.entry;
    Random expected = show.random;
    finale->lay_out(show.random, text);
    ASSERT_EQ(finale->letter_count(), c.length);
    for (int32_t i = 0; i < c.length; ++i) {
      const Letter& l = finale->letter(i);
      EXPECT_EQ(l.x, c.first_x + 32 * i);
      EXPECT_EQ(l.y, -60.0);
      // Two draws per letter, in order: start speed, then pull.
      EXPECT_EQ(l.vy, expected.random_real(0.01, 0.95));
      EXPECT_EQ(l.accel, expected.random_real(0.3, 0.5));
      EXPECT_EQ(l.cell, text[i] - 32);
    }
    EXPECT_EQ(show.random.state(), expected.state());
  }
  // The last letter of a full line ends at the last column.
  finale->lay_out(show.random, finale->credit(48));
  EXPECT_EQ(finale->letter(19).x + 31, 639.0);
}

TEST_F(TextMachine, LetterFramesAndTheStripHoldTheRestingLine) {
  // Layout frame: nothing drawn; the column order is a fresh permutation from
  // 641 pairs of draws after the letters' own.
  Random expected = show.random;
  for (int32_t i = 0; i < 14; ++i) {
    expected.random_real(0.01, 0.95);
    expected.random_real(0.3, 0.5);
  }
  std::vector<int32_t> order(641);
  std::iota(order.begin(), order.end(), 0);
  for (int32_t i = 0; i < 641; ++i) {
    const int32_t a = expected.random_integer(0, 640);
    const int32_t b = expected.random_integer(0, 640);
    std::swap(order[a], order[b]);
  }
  step(frame_ms(0));
  EXPECT_EQ(finale->text_state(), Finale::falling);
  ASSERT_EQ(finale->letter_count(), 14);  // "PROGRAMMING BY"
  for (int32_t i = 0; i < 641; ++i) ASSERT_EQ(finale->column_order(i), order[i]) << i;
  EXPECT_EQ(show.random.state(), expected.state());
  for (int32_t y = 150; y < 330; ++y) {
    for (int32_t x = 1; x < 639; ++x) ASSERT_EQ(show.frame.at(x, y), 0u);
  }

  // First falling frame: the glyphs' tops at 164 + vy + accel, rounded; the
  // strip already holds them where they will rest.
  step(frame_ms(1));
  for (int32_t i = 0; i < 14; ++i) {
    const Letter& l = finale->letter(i);
    const int32_t top = nearest(224.0 + l.y);
    EXPECT_TRUE(top == 164 || top == 165) << i;
    expect_glyph_at(i, nearest(l.x), top);
    for (int32_t r = 0; r < 32; ++r) {
      for (int32_t k = 0; k < 32; ++k) {
        ASSERT_EQ(finale->strip_cell(nearest(l.x) + k, r), synthetic_glyph(l.cell, k, r));
      }
    }
  }

  // The letters fall, bounce off row 256 and settle on it; none goes lower.
  std::vector<int32_t> settled(14, -1);
  for (int32_t n = 2; n < 240; ++n) {
    step(frame_ms(n));
    ASSERT_EQ(finale->text_state(), Finale::falling) << n;
    for (int32_t i = 0; i < 14; ++i) {
      const double y = finale->letter(i).y;
      ASSERT_LE(y, 32.0) << n;
      if (y != 32.0) settled[i] = -1;
      if (y == 32.0 && settled[i] < 0) settled[i] = n;
    }
  }
  // From the slowest pull to the fastest a letter comes to rest after about
  // 100 to 143 frames.
  EXPECT_GE(*std::min_element(settled.begin(), settled.end()), 95);
  EXPECT_LE(*std::max_element(settled.begin(), settled.end()), 145);
  for (int32_t i = 0; i < 14; ++i) {
    const int32_t x = nearest(finale->letter(i).x);
    expect_glyph_at(i, x, 256);
    for (int32_t k = 0; k < 32; ++k) {
      EXPECT_EQ(show.frame.at(x + k, 255), 0u);
      EXPECT_EQ(show.frame.at(x + k, 288), 0u);
    }
  }
}

TEST_F(TextMachine, DissolveErasesSeventeenColumnsAFrameFor40Frames) {
  step(frame_ms(0));
  int32_t n = 1;
  for (; n < 240; ++n) step(frame_ms(n));
  EXPECT_EQ(finale->text_state(), Finale::falling);  // 3983 ms after the layout
  step(frame_ms(n++));                                // 4000 ms: the hold is over
  ASSERT_EQ(finale->text_state(), Finale::dissolving);

  std::vector<uint32_t> strip_before(641 * 32);
  for (int32_t x = 0; x < 641; ++x) {
    for (int32_t y = 0; y < 32; ++y) strip_before[x * 32 + y] = finale->strip_cell(x, y);
  }

  int32_t drawing_frames = 0;
  while (finale->text_state() == Finale::dissolving && drawing_frames < 100) {
    const int32_t position = finale->dissolve_position();
    show.frame.pixels.fill(0x777777);
    finale->text_step(show, frame_ms(n++));
    if (position > 638) break;
    ++drawing_frames;
    EXPECT_EQ(finale->dissolve_position(), position + 16);
    // Erased so far: entries 0 .. position + 16 of the column order.
    std::vector<bool> erased(641, false);
    for (int32_t j = 0; j <= position + 16; ++j) erased[finale->column_order(j)] = true;
    for (int32_t x = 0; x < 641; ++x) {
      for (int32_t y = 0; y < 32; ++y) {
        ASSERT_EQ(finale->strip_cell(x, y), erased[x] ? 0u : strip_before[x * 32 + y]);
      }
    }
    // The whole strip is painted, its empty cells black.
    for (int32_t y = 0; y < 32; ++y) {
      for (int32_t x = 1; x < 639; ++x) {
        ASSERT_EQ(show.frame.at(x, 256 + y), finale->strip_cell(x, y)) << x << "," << y;
      }
    }
    EXPECT_EQ(show.frame.at(5, 255), 0x777777u);
    EXPECT_EQ(show.frame.at(5, 288), 0x777777u);
  }
  EXPECT_EQ(drawing_frames, 40);
  // The 41st frame ends the dissolve and draws nothing.
  EXPECT_EQ(finale->text_state(), Finale::next_entry);
  EXPECT_EQ(show.frame.at(300, 270), 0x777777u);
  for (int32_t x = 0; x < 641; ++x) {
    for (int32_t y = 0; y < 32; ++y) ASSERT_EQ(finale->strip_cell(x, y), 0u);
  }

  step(frame_ms(n++));
  EXPECT_EQ(finale->text_state(), Finale::lay_out_line);
  EXPECT_EQ(finale->line_number(), 1);
  EXPECT_EQ(finale->letter_count(), 0);
}

TEST_F(TextMachine, GoesThroughAllEntriesEmptyOnesIncludedAndStartsAgain) {
  // With a second between frames every entry takes the same 47 frames: the
  // layout, 4 falling frames to the 4000 ms hold, 40 dissolving, 2 to move on.
  std::vector<int32_t> shown;
  double now = 0.0;
  while (shown.size() < 58) {
    const int32_t entry = finale->line_number();
    ASSERT_EQ(finale->text_state(), Finale::lay_out_line);
    shown.push_back(entry);
    int32_t frames = 0;
    bool drawn = false;
    do {
      step(now);
      now += 1000.0;
      ++frames;
      for (int32_t y = 150; y < 330 && !drawn; ++y) {
        for (int32_t x = 1; x < 639; ++x) drawn = drawn || show.frame.at(x, y) != 0;
      }
    } while (finale->text_state() != Finale::lay_out_line);
    EXPECT_EQ(frames, 47) << entry;
    EXPECT_EQ(drawn, !finale->credit(entry).empty()) << entry;
  }
  for (int32_t i = 0; i < 56; ++i) EXPECT_EQ(shown[i], i);
  EXPECT_EQ(shown[56], 0);
  EXPECT_EQ(shown[57], 1);
}

}  // namespace
}  // namespace vesk
