// Byte strings packed and unpacked: every string comes back as it was, the
// repeats that pictures are made of pack small, and a packing that does not
// fit the count it is unpacked to is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/byte_packing.h"

namespace vesk {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes noise(size_t size, uint32_t seed) {
  Bytes out(size);
  for (uint8_t& b : out) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return out;
}

// Rows of a picture of `width` words, each row the one above shifted by one
// word, and a few words of each changed.
Bytes picture(size_t width, size_t rows) {
  Bytes out;
  const Bytes row = noise(width * 4, 9);
  for (size_t y = 0; y < rows; ++y) {
    for (size_t x = 0; x < width; ++x) {
      for (size_t b = 0; b < 4; ++b) out.push_back(row[((x + y) % width) * 4 + b]);
    }
    out[out.size() - 4 * (y % width) - 1] ^= 0x55;
  }
  return out;
}

TEST(BytePacking, EveryStringComesBackAndRepeatsPackSmall) {
  Bytes long_literal_run = noise(5000, 1);
  Bytes far_repeat = noise(300, 2);
  const Bytes gap = noise(100000, 3);
  far_repeat.insert(far_repeat.end(), gap.begin(), gap.end());
  far_repeat.insert(far_repeat.end(), far_repeat.begin(), far_repeat.begin() + 300);
  const struct {
    const char* name;
    Bytes bytes;
    double most_per_byte;  // packed size over size, at most
  } cases[] = {
      {"nothing", {}, 1.0},
      {"one byte", {7}, 2.0},
      {"three bytes, too few to repeat", {1, 1, 1}, 1.4},
      {"a run of zeros past every count a token holds", Bytes(100000, 0), 0.01},
      {"a run of one value after others", [] {
         Bytes b = noise(20, 4);
         b.insert(b.end(), 3000, 0xAB);
         return b;
       }(), 0.03},
      {"noise, never repeating", long_literal_run, 1.01},
      {"a stretch repeated after 100 kB", far_repeat, 1.01},
      {"a picture whose rows repeat the row above", picture(640, 40), 0.1},
      {"words of one colour", [] {
         Bytes b;
         for (int i = 0; i < 5000; ++i) b.insert(b.end(), {0x12, 0x34, 0x56, 0x00});
         return b;
       }(), 0.01},
  };
  BytePacker packer;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes packed = {0xEE};  // packing appends
    packer.pack(c.bytes.data(), c.bytes.size(), packed);
    EXPECT_LE(static_cast<double>(packed.size() - 1), 1 + c.most_per_byte * c.bytes.size());
    Bytes back(c.bytes.size(), 0x5A);
    ASSERT_TRUE(unpack_bytes(packed.data() + 1, packed.size() - 1, back.data(), back.size()));
    EXPECT_EQ(back, c.bytes);
  }
}

TEST(BytePacking, APackingOfOtherBytesIsRefused) {
  const Bytes bytes = picture(100, 30);
  BytePacker packer;
  Bytes packed;
  packer.pack(bytes.data(), bytes.size(), packed);
  Bytes back(bytes.size() + 10);
  EXPECT_TRUE(unpack_bytes(packed.data(), packed.size(), back.data(), bytes.size()));
  // Cut short, more or fewer bytes than it holds, bytes after its end.
  EXPECT_FALSE(unpack_bytes(packed.data(), packed.size() - 1, back.data(), bytes.size()));
  EXPECT_FALSE(unpack_bytes(packed.data(), packed.size(), back.data(), bytes.size() + 10));
  EXPECT_FALSE(unpack_bytes(packed.data(), packed.size(), back.data(), bytes.size() - 10));
  Bytes longer = packed;
  longer.push_back(0);
  EXPECT_FALSE(unpack_bytes(longer.data(), longer.size(), back.data(), bytes.size()));
  EXPECT_FALSE(unpack_bytes(nullptr, 0, back.data(), 0));
  // A copy from before the start.
  const Bytes far_back = {0x04, 0x09, 0x01, 0x02, 0x03, 0x04, 0x09, 0x00};
  EXPECT_FALSE(unpack_bytes(far_back.data(), far_back.size(), back.data(), 12));
}

// Packed with copies from earlier bytes (the state before), a string that
// repeats them comes out small and back as it was, copies reaching across
// from the earlier bytes into its own; without them it cannot be unpacked.
TEST(BytePacking, CopiesFromEarlierBytesComeBackGivenThem) {
  const Bytes earlier = picture(200, 20);
  Bytes later = earlier;
  for (size_t i = 100; i < later.size(); i += 997) later[i] ^= 0x3C;
  // Its start repeats the earlier bytes' end, running on into its own.
  Bytes joined(earlier.end() - 50, earlier.end());
  joined.insert(joined.end(), earlier.end() - 50, earlier.end());
  const struct {
    const char* name;
    Bytes bytes;
    double most_per_byte;
  } cases[] = {
      {"the earlier bytes changed here and there", later, 0.03},
      {"a copy across the join", joined, 0.2},
      {"nothing", {}, 1.0},
  };
  BytePacker packer;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes packed;
    packer.pack(c.bytes.data(), c.bytes.size(), earlier.data(), earlier.size(), packed);
    EXPECT_LE(static_cast<double>(packed.size()), 1 + c.most_per_byte * c.bytes.size());
    Bytes back(c.bytes.size());
    ASSERT_TRUE(unpack_bytes(packed.data(), packed.size(), earlier.data(), earlier.size(),
                             back.data(), back.size()));
    EXPECT_EQ(back, c.bytes);
    if (!c.bytes.empty()) {
      EXPECT_FALSE(unpack_bytes(packed.data(), packed.size(), back.data(), back.size()));
    }
  }
}

}  // namespace
}  // namespace vesk
