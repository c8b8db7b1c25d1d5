#pragma once
// One strip of the bump-mapped frame: eight rows of cells lit by the three
// lights and composed with the picture, in a plain version and, where the
// processor has it, an AVX2 version. Both give the same cells.

#include <cstdint>

#include "base/images.h"

namespace vesk {

inline constexpr int32_t kBumpStripRows = 8;
inline constexpr int32_t kBumpCellsAcross = 320;

// Red, green and blue each in a 10-bit field: blue 1, three lights' additions
// of at most 255 each and then the picture's channel add up without spilling
// into the next field.
inline constexpr uint32_t kFieldLow = 1u << 20 | 1u << 10 | 1u;
inline constexpr uint32_t kFieldMask = 255u * kFieldLow;

inline uint32_t to_fields(uint32_t colour) {
  return ((colour & 0xFF0000) << 4) | ((colour & 0xFF00) << 2) | (colour & 0xFF);
}

inline uint32_t from_fields(uint32_t fields) {
  return ((fields >> 4) & 0xFF0000) | ((fields >> 2) & 0xFF00) | (fields & 0xFF);
}

// Field-wise min(f, 255) for fields of 0..1023: bit 8 or 9 set means above 255.
inline uint32_t saturate_fields(uint32_t fields) {
  const uint32_t over = ((fields >> 8) | (fields >> 9)) & kFieldLow;
  return (fields | (over * 255)) & kFieldMask;
}

// What a strip needs of the frame: the lights and the pictures.
struct BumpStrip {
  const uint8_t* levels;        // light map levels [v][u], 321 x 241, 3 bytes of padding
  const uint32_t* additions[3];  // per light and level: what it adds, in fields
  int32_t origin_x[3];          // light X + 160
  int32_t origin_y[3];          // light Y + 120
  const Displacement* normals;  // slot 6, [x][y]
  const uint32_t* colours;      // slot 5, [x][y]
};

// The cells of rows y0..y0 + 7 into cells[j * 320 + x], row y0 + j.
using LightStripFunction = void (*)(const BumpStrip& strip, int32_t y0, uint32_t* cells);

void light_strip(const BumpStrip& strip, int32_t y0, uint32_t* cells);
// The AVX2 version, or nullptr where it is not built. Call it only on a
// processor with AVX2.
LightStripFunction light_strip_avx2();

}  // namespace vesk
