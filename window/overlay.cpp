/*
 * Paints short messages and a pause mark into two private pixel buffers and hands them out as
 * boxes for the caller to draw. show() and set_paused() paint once, at the moment of change, and
 * raise drawn_changed_; boxes() paints nothing, it picks the buffers that are current at the given
 * time and reports whether they differ from its previous answer. Time comes in from the caller, so
 * a message ends without a timer, by comparison with until_. The boxes point into the object's own
 * arrays, so they hold only until the next repaint and while the Overlay lives.
 */
#include "window/overlay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vesk {

namespace {

struct Glyph {
  char c;
  uint8_t rows[7];  // five bits each, the leftmost pixel highest
};

// Plain 5 x 7 capitals, digits and the signs a player's messages use.
constexpr Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}}, {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
};

// Small letters borrow the capitals, so 'p' finds 'P'. A space has no entry and returns nullptr
// like an unknown character, which draw_text() turns into a gap.
const Glyph* glyph_for(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Glyph& g : kGlyphs) {
    if (g.c == c) return &g;
  }
  return nullptr;
}

constexpr uint32_t kBackground = 0x101418;
constexpr uint32_t kText = 0xF0F0F0;
constexpr uint32_t kDim = 0xA8B0B8;
constexpr int32_t kScale = 2;
// Five columns and a gap make 12 pixels a character, seven rows and two of gap make 18 a line, and
// the margin works out at 10 / 2 + 3 = 8.
constexpr int32_t kAdvance = 6 * kScale;
constexpr int32_t kLineHeight = 9 * kScale;
constexpr int32_t kMargin = 5 * kScale / 2 + 3;

}  // namespace

int32_t draw_text(uint32_t* pixels, int32_t pitch, int32_t x, int32_t y, const char* text,
                  int32_t scale, uint32_t colour) {
  // Nothing is clipped here: the buffer must have room for 7 * scale rows and 6 * scale columns
  // per character.
  int32_t cx = x;
  for (const char* p = text; *p != '\0'; ++p) {
    if (const Glyph* g = glyph_for(*p)) {
      for (int32_t row = 0; row < 7; ++row) {
        for (int32_t col = 0; col < 5; ++col) {
          // 0x10 is the leftmost of the five bits, so a row of 0x11 lights columns 0 and 4.
          if ((g->rows[row] & (0x10 >> col)) == 0) continue;
          for (int32_t dy = 0; dy < scale; ++dy) {
            uint32_t* out = pixels + (y + row * scale + dy) * pitch + cx + col * scale;
            std::fill(out, out + scale, colour);
          }
        }
      }
    }
    // Missing glyphs advance too, and the gap after the last character counts in the result: two
    // characters at scale 2 return 24.
    cx += 6 * scale;
  }
  return cx - x;
}

void Overlay::show(const std::array<const char*, kLines>& lines, Clock::time_point now) {
  until_ = now + kShown;
  int32_t widest = 0;
  int32_t count = 0;
  for (const char* line : lines) {
    if (line == nullptr || line[0] == '\0') continue;
    // Measured with the same limit of 28 characters that the copy below applies.
    widest = std::max(widest, static_cast<int32_t>(std::min<size_t>(std::strlen(line), kLineLength)));
    ++count;
  }
  // The gap after the last character is taken off: 10 characters give 10 * 12 + 16 - 2 = 134.
  message_width_ = std::min(kMessageWidth, widest * kAdvance + 2 * kMargin - kScale);
  // Four lines would come to 84 rows, so they are held to the 82 the buffer has; the last line's
  // glyphs end at row 75 and still fit.
  message_height_ = std::min(kMessageHeight, count * kLineHeight + 2 * kMargin - 2 * kScale);
  // Rows are packed at message_width_, not kMessageWidth, so the width must be settled before
  // drawing; boxes() passes the same number on as the pitch.
  std::fill(message_.begin(), message_.end(), kBackground);
  int32_t y = kMargin;
  int32_t index = 0;
  for (const char* line : lines) {
    if (line == nullptr || line[0] == '\0') continue;
    char cut[kLineLength + 1];
    std::snprintf(cut, sizeof cut, "%s", line);
    // The first line says what happened; the rest are where the show is.
    draw_text(message_.data(), message_width_, kMargin, y, cut, kScale, index == 0 ? kText : kDim);
    y += kLineHeight;
    ++index;
  }
  drawn_changed_ = true;
}

void Overlay::set_paused(bool paused) {
  // Repeating the current state leaves drawn_changed_ alone and so causes no redraw.
  if (paused == paused_) return;
  paused_ = paused;
  if (paused_) {
    // Two upright bars, the sign every player uses.
    std::fill(mark_.begin(), mark_.end(), kBackground);
    // 44 / 5 = 8, so the bars cover rows 8 to 35, in columns 9 to 16 and 23 to 30.
    const int32_t bar = kMarkSize / 5;
    const int32_t top = kMarkSize / 5;
    for (int32_t y = top; y < kMarkSize - top; ++y) {
      uint32_t* row = mark_.data() + y * kMarkSize;
      std::fill(row + bar + 1, row + 2 * bar + 1, kText);
      std::fill(row + 3 * bar - 1, row + 4 * bar - 1, kText);
    }
  }
  drawn_changed_ = true;
}

bool Overlay::visible(Clock::time_point now) const {
  return enabled_ && (paused_ || now < until_);
}

int32_t Overlay::boxes(std::array<OverlayBox, 2>& out, Clock::time_point now, bool& changed) {
  int32_t count = 0;
  if (enabled_ && now < until_ && message_width_ > 0) {
    out[count++] = {16, 16, message_width_, message_height_, message_width_, message_.data()};
  }
  // Starts at column 580, clear of the widest message, which ends at column 365.
  if (enabled_ && paused_) {
    out[count++] = {640 - 16 - kMarkSize, 16, kMarkSize, kMarkSize, kMarkSize, mark_.data()};
  }
  // A message that runs out raises no flag, so the count catches it; a repaint that leaves the
  // count as it was is caught by the flag. Both are used up here, so a second call at the same
  // moment reports no change.
  changed = drawn_changed_ || count != last_count_;
  drawn_changed_ = false;
  last_count_ = count;
  return count;
}

}  // namespace vesk
