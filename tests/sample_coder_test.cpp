// Packing blocks of 16-bit stereo without loss: every block comes back as it
// was, at every length, at the extremes of the range, with a reference or
// without, and never takes more than its bound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "openmpt/sample_coder.h"

namespace vesk {
namespace {

using Frames = std::vector<int16_t>;  // interleaved stereo

// Calls `at` once for each frame, in order from 0, and stores its pair as left then right. The
// casts keep only 16 bits, so `at` has to stay within -32768..32767 for the samples to be what it
// returned.
Frames made(int32_t frames, const std::function<std::pair<int32_t, int32_t>(int32_t)>& at) {
  Frames out(static_cast<size_t>(frames) * 2);
  for (int32_t i = 0; i < frames; ++i) {
    const auto [left, right] = at(i);
    out[2 * i] = static_cast<int16_t>(left);
    out[2 * i + 1] = static_cast<int16_t>(right);
  }
  return out;
}

// A full-scale pseudo-random value, the same on every run.
int32_t noise(int32_t i, uint32_t seed) {
  // Unsigned arithmetic wraps modulo 2^32, so the products are well defined. The seed is what
  // gives the two channels, or a block and its reference, different sequences.
  uint32_t x = static_cast<uint32_t>(i) * 2654435761u ^ seed;
  x ^= x >> 15;
  x *= 2246822519u;
  x ^= x >> 13;
  // The low 16 bits, 0..65535, shifted down to cover exactly -32768..32767.
  return static_cast<int32_t>(x & 0xFFFF) - 32768;
}

TEST(SampleCoder, EveryBlockComesBackAsItWasWithinItsBound) {
  const int32_t full = kMostBlockFrames;
  const Frames square = made(full, [](int32_t i) {
    // Three frames high, three low. The other channel is -1 - v rather than -v because -(-32768)
    // would not fit in 16 bits: 32767 pairs with -32768 and the reverse.
    const int32_t v = (i / 3) % 2 == 0 ? 32767 : -32768;
    return std::pair{v, -1 - v};
  });
  const struct {
    const char* name;
    Frames samples;
    Frames reference;  // empty: none
    // Raw stereo takes 4 bytes a frame, so 4.5 lets noise grow only slightly, while 0.05 demands
    // that silence or a matching reference nearly vanish. The single frame gets 12, since any
    // fixed cost falls on it alone.
    double most_bytes_per_frame;
  } cases[] = {
      {"silence", Frames(full * 2, 0), {}, 0.05},
      {"one frame", made(1, [](int32_t) { return std::pair{-32768, 32767}; }), {}, 12},
      {"a partition and one frame", made(257, [](int32_t i) { return std::pair{i * 100, -i * 90}; }),
       {}, 1.5},
      {"the extremes, each channel against the other", square, {}, 4.5},
      {"noise at full scale", made(full, [](int32_t i) { return std::pair{noise(i, 1), noise(i, 2)}; }),
       {}, 4.5},
      {"a slow tone, the same in both", made(full, [](int32_t i) {
         const int32_t v = static_cast<int32_t>(std::lround(20000 * std::sin(i * 0.01)));
         return std::pair{v, v};
       }), {}, 0.6},
      {"what the reference holds", square, square, 0.05},
      {"the reference's opposite", square, made(full, [](int32_t i) {
         // The square with its signs swapped, so sample minus reference is 65535 or -65535, more
         // than 16 bits can hold.
         const int32_t v = (i / 3) % 2 == 0 ? -32768 : 32767;
         return std::pair{v, -1 - v};
       }), 4.5},
      {"noise beside a reference of other noise",
       made(1000, [](int32_t i) { return std::pair{noise(i, 3), noise(i, 4)}; }),
       made(1000, [](int32_t i) { return std::pair{noise(i, 5), noise(i, 6)}; }), 4.5},
  };
  // One packer and one unpacker serve all the cases, so anything carried over from one block to
  // the next would show up as a mismatch.
  BlockPacker packer;
  BlockUnpacker unpacker;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t frames = static_cast<int32_t>(c.samples.size() / 2);
    const int16_t* reference = c.reference.empty() ? nullptr : c.reference.data();
    std::vector<uint8_t> packed(packed_bound(frames));
    const size_t size = packer.pack(c.samples.data(), frames, reference, packed.data());
    EXPECT_LE(size, packed.size());
    EXPECT_LE(static_cast<double>(size), c.most_bytes_per_frame * frames);
    // Filled with 1, so that output left unwritten cannot pass for silence.
    Frames back(c.samples.size(), 1);
    ASSERT_TRUE(unpacker.unpack(packed.data(), size, frames, reference, back.data()));
    EXPECT_EQ(back, c.samples);
  }
}

TEST(SampleCoder, BytesThatAreNoBlockAreRefused) {
  const Frames samples =
      made(kMostBlockFrames, [](int32_t i) { return std::pair{noise(i, 7), noise(i, 8)}; });
  BlockPacker packer;
  BlockUnpacker unpacker;
  std::vector<uint8_t> packed(packed_bound(kMostBlockFrames));
  const size_t size = packer.pack(samples.data(), kMostBlockFrames, nullptr, packed.data());
  Frames back(samples.size());
  EXPECT_FALSE(unpacker.unpack(packed.data(), size / 2, kMostBlockFrames, nullptr, back.data()));
  EXPECT_FALSE(unpacker.unpack(packed.data(), 0, kMostBlockFrames, nullptr, back.data()));
  // `back` has room for kMostBlockFrames frames only, so the refusal has to come before the extra
  // frame is written.
  EXPECT_FALSE(unpacker.unpack(packed.data(), size, kMostBlockFrames + 1, nullptr, back.data()));
  // A block packed against a reference cannot be unpacked without it.
  const size_t with = packer.pack(samples.data(), kMostBlockFrames, samples.data(), packed.data());
  EXPECT_FALSE(unpacker.unpack(packed.data(), with, kMostBlockFrames, nullptr, back.data()));
  // The same bytes unpack once the reference is given, so the refusal above was due to its absence
  // alone.
  EXPECT_TRUE(unpacker.unpack(packed.data(), with, kMostBlockFrames, samples.data(), back.data()));
  EXPECT_EQ(back, samples);
}

}  // namespace
}  // namespace vesk
