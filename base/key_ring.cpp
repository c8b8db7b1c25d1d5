#include "base/key_ring.h"

#include <algorithm>

namespace vesk {

namespace {
// The second byte of a named key's string, at code - 256; 256 itself ("X") is
// never produced, and anything past the table reads its last entry.
constexpr std::string_view kLetters = "XHPKMRSGOIQ;<=>?@ABCD";
}  // namespace

KeyString KeyString::of(KeyCode code) {
  KeyString s;
  if (code == 0) return s;
  if (code <= 255) {
    s.bytes_[0] = static_cast<uint8_t>(code);
    s.length_ = 1;
  } else {
    s.bytes_[0] = 255;
    s.bytes_[1] = static_cast<uint8_t>(kLetters[std::min<size_t>(code - 256u, 20)]);
    s.length_ = 2;
  }
  return s;
}

void KeyRing::put(KeyCode code) {
  slots_[write_] = code;
  const uint32_t next = (write_ + 1) % 16;
  if (next == read_) read_ = (next + 1) % 16;
  write_ = next;
}

KeyCode KeyRing::get() {
  if (read_ == write_) return 0;
  const KeyCode code = slots_[read_];
  read_ = (read_ + 1) % 16;
  return code;
}

}  // namespace vesk
