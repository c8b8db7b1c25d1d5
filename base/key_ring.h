#pragma once
// Key codes, the ring that holds them between frames, and the key strings that
// the scene loops compare.

#include <array>
#include <cstdint>
#include <string_view>

namespace vesk {

// 0 = no key; 1..255 = the character the keyboard layout gives; 257..276 the
// named keys. 256 is never produced.
using KeyCode = uint16_t;

inline constexpr KeyCode kKeyEscape = 27;
inline constexpr KeyCode kKeyTab = 9;
inline constexpr KeyCode kKeyEnter = 13;
inline constexpr KeyCode kKeySpace = 32;
inline constexpr KeyCode kKeyUp = 257;
inline constexpr KeyCode kKeyDown = 258;
inline constexpr KeyCode kKeyLeft = 259;
inline constexpr KeyCode kKeyRight = 260;
inline constexpr KeyCode kKeyInsert = 261;
inline constexpr KeyCode kKeyDelete = 262;
inline constexpr KeyCode kKeyHome = 263;
inline constexpr KeyCode kKeyEnd = 264;
inline constexpr KeyCode kKeyPageUp = 265;
inline constexpr KeyCode kKeyPageDown = 266;
inline constexpr KeyCode kKeyF1 = 267;  // F1..F10 are 267..276

// Empty, one byte (codes 1..255), or the byte 255 and a letter (named keys).
class KeyString {
 public:
  KeyString() = default;
  static KeyString of(KeyCode code);

  std::string_view view() const {
    return {reinterpret_cast<const char*>(bytes_.data()), length_};
  }
  bool empty() const { return length_ == 0; }
  // True for the one-byte string of this character code; two-byte strings
  // never match.
  bool is(uint8_t code) const { return length_ == 1 && bytes_[0] == code; }
  bool operator==(const KeyString&) const = default;

 private:
  std::array<uint8_t, 2> bytes_{};
  uint8_t length_ = 0;
};

// Sixteen slots, at most fifteen codes; when full, the oldest code is lost.
class KeyRing {
 public:
  void put(KeyCode code);
  KeyCode get();
  bool empty() const { return read_ == write_; }

 private:
  std::array<KeyCode, 16> slots_{};
  uint32_t read_ = 0;
  uint32_t write_ = 0;
};

}  // namespace vesk
