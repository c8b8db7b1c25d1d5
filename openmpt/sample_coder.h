#pragma once
// Blocks of 16-bit stereo packed without loss, for the song's tape: each
// channel pair as left and right, or one of them beside their difference, or
// their mean beside it; each signal optionally less a reference (the same
// stretch of an earlier passage, which tracker music repeats), predicted by
// a polynomial of order 0 to 4 from the samples before, and the prediction's
// errors in Rice codes, one parameter per 256 frames. Every choice is the
// one that packs smallest. Integers throughout, so every build packs and
// unpacks alike.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vesk {

// The most frames one block holds.
inline constexpr int32_t kMostBlockFrames = 4096;

// Bytes a block of `frames` frames can take at most.
size_t packed_bound(int32_t frames);

// Packs blocks; holds what it works in, so packing allocates nothing.
class BlockPacker {
 public:
  // Packs `frames` (1..kMostBlockFrames) frames of interleaved stereo into
  // `out`, which has room for packed_bound(frames) bytes; `reference` is null
  // or as many frames to predict from. Returns the bytes written.
  size_t pack(const int16_t* samples, int32_t frames, const int16_t* reference, uint8_t* out);
  // Whether the latest block packed reads its reference.
  bool used_reference() const { return used_reference_; }

  // One signal as it may be sent: its values and the cheapest way found.
  struct Signal {
    std::array<int32_t, kMostBlockFrames> values{};
    bool with_reference = false;
    int32_t order = 0;
    int64_t bits = 0;
  };

 private:
  // Each of the four signals without the reference and with it.
  std::array<std::array<Signal, 2>, 4> tried_{};
  std::array<uint32_t, kMostBlockFrames> residuals_{};
  bool used_reference_ = false;
};

// Unpacks blocks; holds what it works in.
class BlockUnpacker {
 public:
  // Unpacks what BlockPacker::pack wrote from `frames` frames, with the same
  // reference, into `samples`. False when the bytes are not such a block
  // (too short, or asking for a reference not given).
  bool unpack(const uint8_t* in, size_t size, int32_t frames, const int16_t* reference,
              int16_t* samples);

 private:
  std::array<std::array<int32_t, kMostBlockFrames>, 2> signals_{};
};

}  // namespace vesk
