/*
 * Decodes a deflate stream block by block into a caller's buffer of known size. inflate_raw reads
 * each block's header bits and hands over to stored, fixed or dynamic; the last two build a pair
 * of Huffman tables and pass them to codes, which writes literals and copies matches. One
 * BitReader and one write position carry on from block to block, so a match may reach back into an
 * earlier block, with the output itself as the history. Faults travel up as false, by which time
 * part of the output may already be written.
 */
#include "base/inflate.h"

#include <array>
#include <cstddef>

namespace vesk {

namespace {

constexpr int32_t kMaxBits = 15;
constexpr int32_t kLengthCodes = 286;
constexpr int32_t kDistanceCodes = 30;
constexpr int32_t kFixedLengthCodes = 288;

// Indexed by length symbol minus 257, with the extra bits added to the base: symbol 265 gives
// index 8, base 11 and one extra bit, so a length of 11 or 12.
constexpr std::array<int16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                                 15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                                 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int16_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int32_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int16_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The stream's bits, least significant first.
struct BitReader {
  std::span<const uint8_t> in;
  size_t at = 0;
  uint32_t bits = 0;
  int32_t count = 0;
  // Stays set once raised, so a caller may do several takes and test it once before using the
  // values.
  bool overrun = false;

  // Loads whole bytes only until n bits are there, so fewer than eight bits remain afterwards;
  // stored relies on this. With n = 0 it reads nothing and returns 0. A 0 may also mean that the
  // input ran out, which only overrun tells apart.
  uint32_t take(int32_t n) {
    uint64_t value = bits;
    while (count < n) {
      if (at >= in.size()) {
        overrun = true;
        return 0;
      }
      value |= static_cast<uint64_t>(in[at++]) << count;
      count += 8;
    }
    bits = static_cast<uint32_t>(value >> n);
    count -= n;
    return static_cast<uint32_t>(value & ((uint64_t{1} << n) - 1));
  }
};

// A canonical Huffman code: how many codes of each length, and the symbols
// in code order.
struct Huffman {
  std::array<int16_t, kMaxBits + 1> count{};
  std::array<int16_t, kFixedLengthCodes> symbol{};
};

// Builds the code from each symbol's length: 0 when complete, > 0 when
// incomplete, < 0 when over-subscribed.
int32_t build(Huffman& h, const int16_t* length, int32_t n) {
  h.count.fill(0);
  for (int32_t s = 0; s < n; ++s) ++h.count[static_cast<size_t>(length[s])];
  // With no symbol in use the code counts as complete, and decode then finds no match and returns
  // -1.
  if (h.count[0] == n) return 0;
  // The codes still free at each length: they double with every added bit, less those used.
  // Lengths {1, 2, 2} give 2 - 1 = 1, then 2 - 2 = 0, complete.
  int32_t left = 1;
  for (int32_t len = 1; len <= kMaxBits; ++len) {
    left <<= 1;
    left -= h.count[static_cast<size_t>(len)];
    if (left < 0) return left;
  }
  std::array<int16_t, kMaxBits + 1> offset{};
  for (int32_t len = 1; len < kMaxBits; ++len) {
    offset[static_cast<size_t>(len + 1)] =
        static_cast<int16_t>(offset[static_cast<size_t>(len)] + h.count[static_cast<size_t>(len)]);
  }
  // Going through the symbols in ascending order keeps those of equal length in canonical order,
  // as decode expects.
  for (int32_t s = 0; s < n; ++s) {
    if (length[s] != 0) h.symbol[static_cast<size_t>(offset[static_cast<size_t>(length[s])]++)] = static_cast<int16_t>(s);
  }
  return left;
}

// The next symbol, or -1.
int32_t decode(BitReader& in, const Huffman& h) {
  // Here first is the lowest code of the current length and index its place in symbol. For lengths
  // {1, 2, 2} and bits 1, 0: code 1 is past the single one-bit code, so index becomes 1 and first
  // 2; code 2 then matches symbol[1], which is 1.
  int32_t code = 0;
  int32_t first = 0;
  int32_t index = 0;
  for (int32_t len = 1; len <= kMaxBits; ++len) {
    code |= static_cast<int32_t>(in.take(1));
    if (in.overrun) return -1;
    const int32_t count = h.count[static_cast<size_t>(len)];
    if (code - count < first) return h.symbol[static_cast<size_t>(index + (code - first))];
    index += count;
    first += count;
    first <<= 1;
    code <<= 1;
  }
  return -1;
}

struct Inflater {
  BitReader in;
  std::span<uint8_t> out;
  size_t written = 0;

  bool stored() {
    // Stored data starts on a byte boundary; the buffered bits are just the rest of the current
    // byte.
    in.bits = 0;
    in.count = 0;
    if (in.at + 4 > in.in.size()) return false;
    const uint32_t length = in.in[in.at] | (in.in[in.at + 1] << 8);
    const uint32_t complement = in.in[in.at + 2] | (in.in[in.at + 3] << 8);
    in.at += 4;
    if (length != (~complement & 0xFFFFu)) return false;
    if (in.at + length > in.in.size() || written + length > out.size()) return false;
    for (uint32_t i = 0; i < length; ++i) out[written++] = in.in[in.at++];
    return true;
  }

  bool codes(const Huffman& lengths, const Huffman& distances) {
    while (true) {
      int32_t symbol = decode(in, lengths);
      if (symbol < 0) return false;
      if (symbol < 256) {
        if (written >= out.size()) return false;
        out[written++] = static_cast<uint8_t>(symbol);
        continue;
      }
      if (symbol == 256) return true;
      symbol -= 257;
      // The fixed code also has symbols 286 and 287, which lie past the length tables.
      if (symbol >= 29) return false;
      const size_t length = static_cast<size_t>(kLengthBase[static_cast<size_t>(symbol)]) +
                            in.take(kLengthExtra[static_cast<size_t>(symbol)]);
      symbol = decode(in, distances);
      if (symbol < 0 || symbol >= kDistanceCodes) return false;
      const size_t distance = static_cast<size_t>(kDistanceBase[static_cast<size_t>(symbol)]) +
                              in.take(kDistanceExtra[static_cast<size_t>(symbol)]);
      // Covers the extra bits of both length and distance, and must precede the copy, which checks
      // no bounds itself.
      if (in.overrun || distance > written || written + length > out.size()) return false;
      // Goes byte by byte because source and target may overlap: distance 1 with length 5 repeats
      // the last byte five times. A block copy would break this.
      for (size_t i = 0; i < length; ++i, ++written) out[written] = out[written - distance];
    }
  }

  bool fixed() {
    std::array<int16_t, kFixedLengthCodes> length{};
    for (int32_t s = 0; s < kFixedLengthCodes; ++s) {
      length[static_cast<size_t>(s)] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    }
    Huffman lengths;
    Huffman distances;
    build(lengths, length.data(), kFixedLengthCodes);
    length.fill(5);
    // Thirty five-bit codes leave two of the 32 unused, so build returns 2 here; decode gives -1
    // for those two.
    build(distances, length.data(), kDistanceCodes);
    return codes(lengths, distances);
  }

  bool dynamic() {
    static constexpr std::array<int16_t, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                       11, 4,  12, 3, 13, 2, 14, 1, 15};
    const int32_t literal_count = static_cast<int32_t>(in.take(5)) + 257;
    const int32_t distance_count = static_cast<int32_t>(in.take(5)) + 1;
    const int32_t code_count = static_cast<int32_t>(in.take(4)) + 4;
    if (in.overrun || literal_count > kLengthCodes || distance_count > kDistanceCodes) return false;
    // Holds the 19 code length lengths first, then is overwritten from the start with the literal
    // and distance lengths, which is possible because build has copied what it needs into the
    // table.
    std::array<int16_t, kLengthCodes + kDistanceCodes> length{};
    for (int32_t i = 0; i < code_count; ++i) {
      length[static_cast<size_t>(kOrder[static_cast<size_t>(i)])] = static_cast<int16_t>(in.take(3));
    }
    Huffman lengths;
    if (in.overrun || build(lengths, length.data(), 19) != 0) return false;
    int32_t i = 0;
    while (i < literal_count + distance_count) {
      int32_t symbol = decode(in, lengths);
      if (symbol < 0) return false;
      if (symbol < 16) {
        length[static_cast<size_t>(i++)] = static_cast<int16_t>(symbol);
        continue;
      }
      int16_t repeated = 0;
      int32_t times = 0;
      if (symbol == 16) {
        if (i == 0) return false;
        // Literal and distance lengths form one sequence, so a repeat may run from the first into
        // the second.
        repeated = length[static_cast<size_t>(i - 1)];
        times = 3 + static_cast<int32_t>(in.take(2));
      } else if (symbol == 17) {
        times = 3 + static_cast<int32_t>(in.take(3));
      } else {
        times = 11 + static_cast<int32_t>(in.take(7));
      }
      if (in.overrun || i + times > literal_count + distance_count) return false;
      while (times-- > 0) length[static_cast<size_t>(i++)] = repeated;
    }
    // Without a code for symbol 256 the block could not end.
    if (length[256] == 0) return false;
    // A code with a single symbol of one bit is incomplete, and allowed.
    Huffman distances;
    int32_t fault = build(lengths, length.data(), literal_count);
    if (fault < 0 || (fault > 0 && literal_count - lengths.count[0] != 1)) return false;
    // Distance lengths that are all zero pass, which suits a block of literals alone; a match in
    // it fails in decode.
    fault = build(distances, length.data() + literal_count, distance_count);
    if (fault < 0 || (fault > 0 && distance_count - distances.count[0] != 1)) return false;
    return codes(lengths, distances);
  }
};

}  // namespace

bool inflate_raw(std::span<const uint8_t> in, std::span<uint8_t> out) {
  Inflater inflater{BitReader{in}, out};
  bool last = false;
  while (!last) {
    last = inflater.in.take(1) != 0;
    const uint32_t type = inflater.in.take(2);
    if (inflater.in.overrun) return false;
    bool ok = false;
    if (type == 0) ok = inflater.stored();
    else if (type == 1) ok = inflater.fixed();
    else if (type == 2) ok = inflater.dynamic();
    // Block type 3 matches no branch and ends here too.
    if (!ok) return false;
  }
  return inflater.written == out.size();
}

}  // namespace vesk
