#pragma once
// A module in the Extended Module (XM) format: patterns of note cells,
// instruments with one sample each and a volume envelope, and the writer that
// lays them out as bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace music {

inline constexpr uint8_t kKeyOff = 97;

struct Cell {
  uint8_t note = 0;        // 1..96 (1 = C-0), kKeyOff, 0 = none
  uint8_t instrument = 0;  // 1..n, 0 = none
  uint8_t volume = 0;      // volume column: 0x10..0x50 sets 0..64, 0 = none
  uint8_t effect = 0;
  uint8_t parameter = 0;
};

struct Pattern {
  Pattern(int rows, int channels)
      : rows(rows), channels(channels), cells(static_cast<size_t>(rows * channels)) {}
  Cell& at(int row, int channel) { return cells[static_cast<size_t>(row * channels + channel)]; }
  const Cell& at(int row, int channel) const {
    return cells[static_cast<size_t>(row * channels + channel)];
  }
  int rows;
  int channels;
  std::vector<Cell> cells;
};

struct EnvelopePoint {
  uint16_t tick;
  uint16_t value;  // 0..64
};

struct Sample {
  std::string name;
  std::vector<int16_t> data;  // 8-bit samples keep their values in -128..127
  bool sixteen_bit = true;
  int32_t loop_start = 0;     // in samples
  int32_t loop_length = 0;    // 0: no loop
  uint8_t volume = 64;
  int8_t finetune = 0;        // 1/128 of a semitone
  uint8_t panning = 128;
  int8_t relative_note = 0;
};

struct Instrument {
  std::string name;
  Sample sample;
  std::vector<EnvelopePoint> volume_envelope;  // empty: no envelope
  int sustain_point = -1;                      // index into the envelope, -1: none
  uint16_t fadeout = 0;
  uint8_t vibrato_type = 0;
  uint8_t vibrato_sweep = 0;
  uint8_t vibrato_depth = 0;
  uint8_t vibrato_rate = 0;
};

struct Module {
  std::string name;
  int channels = 0;
  int speed = 6;  // ticks per row
  int tempo = 125;
  int restart = 0;  // the order position the song loops back to
  std::vector<uint8_t> orders;
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;
};

std::vector<uint8_t> write_xm(const Module& module);

}  // namespace music
