#pragma once
// The finale: the credits and greetings drop in line by line over the floor,
// round and round, until Escape fades picture and music out.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/scene.h"
#include "base/show.h"
#include "scenes/floor.h"

namespace vesk {

inline constexpr double kMusicFadeStep = 1.65;  // volume taken off per fade-out pass

inline constexpr int32_t kCreditsEntries = 56;
// 20 letters of 32 pixels fill the 640 columns exactly.
inline constexpr int32_t kMaxLineLength = 20;
inline constexpr int32_t kGlyphSize = 32;
// The strip has one column more than the screen: the column order is a
// permutation of 0..640, and column 640 is only ever erased.
inline constexpr int32_t kStripColumns = 641;
inline constexpr int32_t kStripTop = 256;  // screen row of the resting letters' tops

// One falling letter of the current line.
struct Letter {
  double x = 0.0;      // screen column of the glyph's left edge
  double y = 0.0;      // 32 at rest; the glyph's top is at screen row 224 + y
  double vy = 0.0;     // pixels per frame
  double accel = 0.0;  // added to vy every frame
  int32_t cell = 0;    // glyph cell: character code - 32
};

class Finale final : public Scene {
 public:
  // The states of the text machine, one line after the other.
  enum TextState : int32_t { lay_out_line = 1, falling = 2, dissolving = 3, next_entry = 4 };

  // Fills the credits list, sets the text machine going and prepares the floor.
  void prepare(Show& show) override;
  // Resets the floor as the finale begins.
  void enter(Show& show) override;
  // The band, the floor, its reflection and the bars; the text comes after
  // the state step.
  void draw_pass(Show& show, Phase phase) override;
  // The text machine while showing, and Tab's new motion in every phase.
  void after_state_step(Show& show, Phase phase, double now) override;
  // While fading, only the band is blacked out before the floor is drawn.
  bool repaints_every_pixel(Phase phase) const override { return phase == Phase::hold; }
  // Unseen while showing: the floor buffer and the text, which later passes
  // build on; the frame is repainted by the next pass.
  void advance_pass(Show& show, Phase phase) override;
  void save(StateWriter& out, bool running) const override;
  void restore(StateReader& in, Show& show, bool running) override;

  // The picture under the text: the band (cleared whole while showing), the
  // floor, its reflection and the two black bars.
  void draw_background(Show& show, bool showing, double now);
  // One step of the text machine, in a pass where the finale is showing.
  void text_step(Show& show, double now);
  // Centres a line on the 32-pixel pitch and gives each letter its own start
  // speed and pull. At most kMaxLineLength characters, codes 32..95.
  void lay_out(Random& random, std::string_view text);

  Floor& floor() { return floor_; }
  const std::string& credit(int32_t entry) const { return credits_[entry]; }
  int32_t line_number() const { return line_number_; }
  // How many times the list has gone round: the last entry has dissolved and
  // the text machine moved on to the first again.
  int32_t rounds() const { return rounds_; }
  int32_t text_state() const { return text_state_; }
  int32_t letter_count() const { return letter_count_; }
  const Letter& letter(int32_t i) const { return letters_[i]; }
  int32_t dissolve_position() const { return dissolve_position_; }
  int32_t column_order(int32_t i) const { return column_order_[i]; }
  uint32_t strip_cell(int32_t x, int32_t y) const { return strip_[y * kStripColumns + x]; }

 private:
  void draw_glyph(Show& show, int32_t x, int32_t y, int32_t cell);
  // The strip as the passes so far left it: the line's glyphs once its
  // letters have been drawn, less the columns dissolved.
  void rebuild_strip(const Show& show);
  void new_column_order(Random& random);
  void draw_strip(FrameBuffer& frame);

  Floor floor_;

  std::array<std::string, kCreditsEntries> credits_;
  int32_t line_number_ = 0;
  int32_t rounds_ = 0;
  std::array<Letter, kMaxLineLength> letters_{};
  int32_t letter_count_ = 0;
  // The line as its letters look at rest, row-major ([y][x]) since it is
  // drawn row by row; the dissolve erases it column by column.
  std::array<uint32_t, kStripColumns * kGlyphSize> strip_{};
  std::array<int32_t, kStripColumns> column_order_{};
  int32_t dissolve_position_ = 0;
  int32_t text_state_ = lay_out_line;
  bool strip_drawn_ = false;  // the current line's letters have been drawn
  double line_start_time_ = 0.0;
  int32_t line_hold_time_ = 4000;
  int32_t dissolve_step_ = 16;
};

}  // namespace vesk
