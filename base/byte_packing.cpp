#include "base/byte_packing.h"

#include <algorithm>
#include <cstring>

namespace vesk {

namespace {

constexpr size_t kShortestCopy = 4;

// A count beyond what a token's half holds (15): the rest, 255 at a time.
void put_count_rest(std::vector<uint8_t>& out, size_t rest) {
  while (rest >= 255) {
    out.push_back(255);
    rest -= 255;
  }
  out.push_back(static_cast<uint8_t>(rest));
}

void put_varint(std::vector<uint8_t>& out, size_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}

uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// One stretch: `literals` bytes as they are, then (unless it ends the
// string) `copy` bytes from `distance` back.
void put_stretch(std::vector<uint8_t>& out, const uint8_t* literals, size_t literal_count,
                 size_t copy, size_t distance) {
  const size_t copy_code = copy == 0 ? 0 : copy - kShortestCopy;
  out.push_back(static_cast<uint8_t>(std::min<size_t>(literal_count, 15) << 4 |
                                     std::min<size_t>(copy_code, 15)));
  if (literal_count >= 15) put_count_rest(out, literal_count - 15);
  out.insert(out.end(), literals, literals + literal_count);
  if (copy == 0) return;
  if (copy_code >= 15) put_count_rest(out, copy_code - 15);
  put_varint(out, distance);
}

}  // namespace

void BytePacker::pack(const uint8_t* bytes, size_t size, std::vector<uint8_t>& out) {
  pack(bytes, size, nullptr, 0, out);
}

void BytePacker::pack(const uint8_t* bytes, size_t size, const uint8_t* earlier,
                      size_t earlier_size, std::vector<uint8_t>& out) {
  last_.fill(0);
  // Positions count through the earlier bytes, then these.
  const size_t start = earlier_size;
  const size_t end = earlier_size + size;
  auto at_byte = [&](size_t p) { return p < start ? earlier[p] : bytes[p - start]; };
  auto load = [&](size_t p) {
    if (p >= start) return load32(bytes + (p - start));
    if (p + 4 <= start) return load32(earlier + p);
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(at_byte(p + i)) << (8 * i);
    return v;
  };
  auto hash = [](uint32_t v) { return (v * 2654435761u) >> (32 - kHashBits); };
  for (size_t p = 0; p + kShortestCopy <= start; ++p) {
    last_[hash(load32(earlier + p))] = static_cast<uint32_t>(p + 1);
  }
  size_t literal_from = start;
  size_t at = start;
  while (at + kShortestCopy <= end) {
    const uint32_t word = load(at);
    uint32_t& seen = last_[hash(word)];
    // A run of one byte value is a copy from one back; otherwise the last
    // place these four bytes were seen.
    size_t from = 0;
    if (at > 0 && at_byte(at - 1) == at_byte(at) && (word & 0xFF) * 0x01010101u == word) {
      from = at - 1;
    } else if (seen != 0 && load(seen - 1) == word) {
      from = seen - 1;
    } else {
      seen = static_cast<uint32_t>(at + 1);
      ++at;
      continue;
    }
    seen = static_cast<uint32_t>(at + 1);
    size_t length = kShortestCopy;
    while (at + length < end && at_byte(from + length) == at_byte(at + length)) ++length;
    put_stretch(out, bytes + (literal_from - start), at - literal_from, length, at - from);
    at += length;
    literal_from = at;
  }
  put_stretch(out, bytes + (literal_from - start), end - literal_from, 0, 0);
}

bool unpack_bytes(const uint8_t* packed, size_t size, uint8_t* out, size_t count) {
  return unpack_bytes(packed, size, nullptr, 0, out, count);
}

bool unpack_bytes(const uint8_t* packed, size_t size, const uint8_t* earlier, size_t earlier_size,
                  uint8_t* out, size_t count) {
  const uint8_t* in = packed;
  const uint8_t* end = packed + size;
  size_t at = 0;
  auto get_count_rest = [&](size_t& n) {
    while (true) {
      if (in == end) return false;
      const uint8_t b = *in++;
      n += b;
      if (b != 255) return true;
    }
  };
  while (true) {
    if (in == end) return false;
    const uint8_t token = *in++;
    size_t literals = token >> 4;
    if (literals == 15 && !get_count_rest(literals)) return false;
    if (literals > static_cast<size_t>(end - in) || literals > count - at) return false;
    // No literals may come with no room at all (nothing to unpack into).
    if (literals > 0) std::memcpy(out + at, in, literals);
    in += literals;
    at += literals;
    if (at == count) return in == end;
    size_t copy = (token & 15);
    if (copy == 15 && !get_count_rest(copy)) return false;
    copy += kShortestCopy;
    size_t distance = 0;
    for (int32_t shift = 0;; shift += 7) {
      if (in == end || shift > 56) return false;
      const uint8_t b = *in++;
      distance |= static_cast<size_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) break;
    }
    if (distance == 0 || distance > at + earlier_size || copy > count - at) return false;
    size_t i = 0;
    // From the earlier bytes as far as the copy reaches into them.
    for (; distance > at + i && i < copy; ++i) out[at + i] = earlier[earlier_size - (distance - at - i)];
    // Byte by byte: a copy may overlap what it writes (a run).
    for (; i < copy; ++i) out[at + i] = out[at + i - distance];
    at += copy;
  }
}

}  // namespace vesk
