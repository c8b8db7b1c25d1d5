#pragma once
// Byte strings packed without loss, quickly: each stretch either as it is or
// as a copy of bytes that came before (runs of one value, a row of a picture
// that repeats the row above, a run of zeros). What the saved states are kept
// in: their frames and buffers are mostly flat colours and repeats.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk {

class BytePacker {
 public:
  // `bytes` packed, appended to `out`.
  void pack(const uint8_t* bytes, size_t size, std::vector<uint8_t>& out);
  // The same, copies also taken from `earlier` (bytes that went before, such
  // as a similar string), which unpacking must be given again.
  void pack(const uint8_t* bytes, size_t size, const uint8_t* earlier, size_t earlier_size,
            std::vector<uint8_t>& out);

 private:
  static constexpr int32_t kHashBits = 14;
  // Where each hash of four bytes was last seen, plus one (0: not yet).
  std::array<uint32_t, 1 << kHashBits> last_{};
};

// Unpacks `size` bytes packed from exactly `count` bytes into `out`; false
// when they are not such a packing.
bool unpack_bytes(const uint8_t* packed, size_t size, uint8_t* out, size_t count);
// The same for a packing with `earlier` bytes.
bool unpack_bytes(const uint8_t* packed, size_t size, const uint8_t* earlier, size_t earlier_size,
                  uint8_t* out, size_t count);

}  // namespace vesk
