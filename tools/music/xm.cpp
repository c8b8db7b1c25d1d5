/*
 * Turns a Module into the bytes of an XM file: the header with its order table, then the patterns,
 * then each instrument with its sample. Everything is appended in file order through one Writer,
 * so the order of the calls is the file layout. Counts and sizes come from the vectors themselves,
 * while an envelope that is too long or an 8-bit sample out of range throws.
 */
#include "tools/music/xm.h"

#include <stdexcept>

namespace music {

namespace {

// Numbers are split by value and stored low byte first, whatever the machine's byte order: 0x0104
// becomes 04 01. Higher bits that do not fit are dropped.
class Writer {
 public:
  std::vector<uint8_t> bytes;

  void u8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
  void u16(uint32_t v) {
    u8(v & 0xFF);
    u8(v >> 8);
  }
  void u32(uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  // A fixed-width text field, padded with `pad`.
  void text(const std::string& s, size_t width, char pad = ' ') {
    // Longer text is cut at the width, and text that fills the field gets no terminator.
    for (size_t i = 0; i < width; ++i) u8(static_cast<uint8_t>(i < s.size() ? s[i] : pad));
  }
  void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
};

// Each cell is packed: a flag byte says which of its five fields follow.
std::vector<uint8_t> pack(const Pattern& pattern) {
  std::vector<uint8_t> out;
  for (int row = 0; row < pattern.rows; ++row) {
    for (int channel = 0; channel < pattern.channels; ++channel) {
      const Cell& c = pattern.at(row, channel);
      // The top bit marks a packed cell; a plain note never reaches 0x80. An empty cell costs one
      // byte, while note 49, instrument 1 and volume 0x4A become 87 31 01 4A.
      uint8_t flags = 0x80;
      if (c.note) flags |= 0x01;
      if (c.instrument) flags |= 0x02;
      if (c.volume) flags |= 0x04;
      if (c.effect) flags |= 0x08;
      if (c.parameter) flags |= 0x10;
      out.push_back(flags);
      if (c.note) out.push_back(c.note);
      if (c.instrument) out.push_back(c.instrument);
      if (c.volume) out.push_back(c.volume);
      if (c.effect) out.push_back(c.effect);
      if (c.parameter) out.push_back(c.parameter);
    }
  }
  return out;
}

void write_instrument(Writer& w, const Instrument& instrument) {
  const Sample& s = instrument.sample;
  const size_t header_start = w.bytes.size();
  // The header size counts these four bytes too, and the padding further down fills up to the same
  // 263.
  w.u32(263);
  w.text(instrument.name, 22, '\0');
  w.u8(0);
  w.u16(1);  // one sample
  w.u32(40);
  w.zeros(96);  // every note plays sample 0
  // The file has room for exactly 12 points, and unused ones are written as zeros.
  if (instrument.volume_envelope.size() > 12) throw std::runtime_error("envelope too long");
  for (size_t i = 0; i < 12; ++i) {
    const EnvelopePoint p = i < instrument.volume_envelope.size() ? instrument.volume_envelope[i]
                                                                  : EnvelopePoint{0, 0};
    w.u16(p.tick);
    w.u16(p.value);
  }
  w.zeros(48);  // no panning envelope
  w.u8(static_cast<uint32_t>(instrument.volume_envelope.size()));
  w.u8(0);
  w.u8(instrument.sustain_point >= 0 ? static_cast<uint32_t>(instrument.sustain_point) : 0);
  w.u8(0);
  w.u8(0);
  w.zeros(3);
  uint8_t volume_type = 0;
  if (!instrument.volume_envelope.empty()) volume_type |= 1;
  // Without this bit the sustain index is ignored, so the 0 written above for -1 does no harm.
  if (instrument.sustain_point >= 0) volume_type |= 2;
  w.u8(volume_type);
  w.u8(0);
  w.u8(instrument.vibrato_type);
  w.u8(instrument.vibrato_sweep);
  w.u8(instrument.vibrato_depth);
  w.u8(instrument.vibrato_rate);
  w.u16(instrument.fadeout);
  w.zeros(263 - (w.bytes.size() - header_start));

  // The sample header; lengths count bytes.
  const uint32_t unit = s.sixteen_bit ? 2 : 1;
  w.u32(static_cast<uint32_t>(s.data.size()) * unit);
  w.u32(static_cast<uint32_t>(s.loop_start) * unit);
  w.u32(static_cast<uint32_t>(s.loop_length) * unit);
  w.u8(s.volume);
  w.u8(static_cast<uint8_t>(s.finetune));
  w.u8((s.loop_length > 0 ? 1 : 0) | (s.sixteen_bit ? 0x10 : 0));
  w.u8(s.panning);
  w.u8(static_cast<uint8_t>(s.relative_note));
  w.u8(0);
  w.text(s.name, 22, '\0');

  // The sample data, each value stored as the difference from the one before.
  int32_t previous = 0;
  for (int16_t v : s.data) {
    // The 32-bit difference cannot overflow, and the cast wraps it as the reader's sum will: from
    // 32767 to -32768 is -65535, stored as 1.
    const int32_t delta = v - previous;
    previous = v;
    if (s.sixteen_bit) {
      w.u16(static_cast<uint16_t>(delta));
    } else {
      if (v < -128 || v > 127) throw std::runtime_error("8-bit sample out of range");
      w.u8(static_cast<uint8_t>(delta));
    }
  }
}

}  // namespace

std::vector<uint8_t> write_xm(const Module& module) {
  Writer w;
  w.text("Extended Module: ", 17);
  w.text(module.name, 20);
  w.u8(0x1A);
  w.text("vesk-make-music", 20);
  w.u16(0x0104);
  // Counts from this field on: 4 bytes, eight 16-bit values and the 256-byte order table.
  w.u32(276);
  w.u16(static_cast<uint32_t>(module.orders.size()));
  w.u16(static_cast<uint32_t>(module.restart));
  w.u16(static_cast<uint32_t>(module.channels));
  w.u16(static_cast<uint32_t>(module.patterns.size()));
  w.u16(static_cast<uint32_t>(module.instruments.size()));
  w.u16(1);  // linear frequencies
  w.u16(static_cast<uint32_t>(module.speed));
  w.u16(static_cast<uint32_t>(module.tempo));
  for (size_t i = 0; i < 256; ++i) w.u8(i < module.orders.size() ? module.orders[i] : 0);

  for (const Pattern& pattern : module.patterns) {
    // Packed first because its size goes into the header in front of it. That header is 4 + 1 + 2
    // + 2 = 9 bytes.
    const std::vector<uint8_t> data = pack(pattern);
    w.u32(9);
    w.u8(0);
    w.u16(static_cast<uint32_t>(pattern.rows));
    w.u16(static_cast<uint32_t>(data.size()));
    w.bytes.insert(w.bytes.end(), data.begin(), data.end());
  }
  for (const Instrument& instrument : module.instruments) write_instrument(w, instrument);
  return w.bytes;
}

}  // namespace music
