#include "web/keys.h"

#include <array>
#include <cstdint>
#include <utility>

namespace vesk {

namespace {

// The named keys by KeyboardEvent.key. On the keypad the browser already
// gives digits with Num Lock on and these names without it, as the window does.
constexpr std::array<std::pair<std::string_view, KeyCode>, 14> kNamed = {{
    {"Escape", kKeyEscape},    {"Tab", kKeyTab},         {"Enter", kKeyEnter},
    {"Backspace", 8},          {"ArrowUp", kKeyUp},      {"ArrowDown", kKeyDown},
    {"ArrowLeft", kKeyLeft},   {"ArrowRight", kKeyRight}, {"Insert", kKeyInsert},
    {"Delete", kKeyDelete},    {"Home", kKeyHome},       {"End", kKeyEnd},
    {"PageUp", kKeyPageUp},    {"PageDown", kKeyPageDown},
}};

// The unshifted character of the keys that Shift changes, by their place.
constexpr std::array<std::pair<std::string_view, char>, 11> kUnshifted = {{
    {"Minus", '-'},     {"Equal", '='},  {"BracketLeft", '['}, {"BracketRight", ']'},
    {"Backslash", '\\'}, {"Semicolon", ';'}, {"Quote", '\''},   {"Comma", ','},
    {"Period", '.'},    {"Slash", '/'},  {"Backquote", '`'},
}};

// The one character of 1..255 that a key string spells in UTF-8, or 0.
uint32_t single_character(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  if (text.size() == 1 && byte(0) >= 1 && byte(0) < 0x80) return byte(0);
  // Two bytes of UTF-8 reach U+00FF at most from lead bytes 0xC2 and 0xC3.
  if (text.size() == 2 && (byte(0) == 0xC2 || byte(0) == 0xC3) && (byte(1) & 0xC0) == 0x80) {
    return ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
  }
  return 0;
}

}  // namespace

KeyCode key_code_for(const PageKey& press) {
  if (press.alt) return 0;
  for (const auto& [name, code] : kNamed) {
    if (press.key == name) return code;
  }
  if (press.key.size() >= 2 && press.key.size() <= 3 && press.key[0] == 'F') {
    int32_t n = 0;
    for (char c : press.key.substr(1)) n = c >= '0' && c <= '9' ? n * 10 + (c - '0') : 99;
    if (n >= 1 && n <= 10) return static_cast<KeyCode>(kKeyF1 + n - 1);
    return 0;
  }
  uint32_t c = single_character(press.key);
  if (c == 0) return 0;
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (letter) {
    // The browser has applied Shift and Caps Lock already; Ctrl gives the
    // letter's control code whatever its case.
    if (press.ctrl) return static_cast<KeyCode>(c & 0x1F);
    return static_cast<KeyCode>(c);
  }
  // Other keys give what is printed on them unshifted, as the window reads
  // them: Shift+1 is '1', not '!'.
  if (press.shift) {
    if (press.code.size() == 6 && press.code.substr(0, 5) == "Digit") {
      return static_cast<KeyCode>(press.code[5]);
    }
    for (const auto& [place, unshifted] : kUnshifted) {
      if (press.code == place) return static_cast<KeyCode>(unshifted);
    }
  }
  return static_cast<KeyCode>(c);
}

}  // namespace vesk
