// Key presses in the page become the same key codes as in the window, and the
// canvas gets the frame's colours in its own byte order.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "web/canvas.h"
#include "web/keys.h"

namespace vesk {
namespace {

struct Case {
  PageKey press;
  KeyCode code;
};

PageKey key(std::string_view k, std::string_view place = "", bool shift = false,
            bool ctrl = false, bool alt = false) {
  return PageKey{k, place, alt, ctrl, shift};
}

TEST(PageKeys, MapToTheWindowsKeyCodes) {
  const Case cases[] = {
      {key("Escape", "Escape"), 27},
      {key("Tab", "Tab"), 9},
      {key("Enter", "Enter"), 13},
      {key("Enter", "NumpadEnter"), 13},
      {key(" ", "Space"), 32},
      {key("Backspace", "Backspace"), 8},
      {key("a", "KeyA"), 'a'},
      {key("A", "KeyA", true), 'A'},                // Shift
      {key("A", "KeyA"), 'A'},                      // Caps Lock
      {key("a", "KeyA", true), 'a'},                // Caps Lock and Shift
      {key("c", "KeyC", false, true), 3},           // Ctrl gives the control code
      {key("C", "KeyC", true, true), 3},
      {key("5", "Digit5"), '5'},
      {key("%", "Digit5", true), '5'},              // unshifted, as the window reads it
      {key("_", "Minus", true), '-'},
      {key("?", "Slash", true), '/'},
      {key("/", "NumpadDivide"), '/'},
      {key("*", "NumpadMultiply", true), '*'},
      {key("ArrowUp", "ArrowUp"), kKeyUp},
      {key("ArrowDown", "ArrowDown"), kKeyDown},
      {key("ArrowLeft", "ArrowLeft"), kKeyLeft},
      {key("ArrowRight", "ArrowRight"), kKeyRight},
      {key("Insert", "Insert"), kKeyInsert},
      {key("Delete", "Delete"), kKeyDelete},
      {key("Home", "Home"), kKeyHome},
      {key("End", "End"), kKeyEnd},
      {key("PageUp", "PageUp"), kKeyPageUp},
      {key("PageDown", "PageDown"), kKeyPageDown},
      {key("F1", "F1"), 267},
      {key("F10", "F10"), 276},
      {key("F11", "F11"), 0},
      {key("F12", "F12"), 0},
      {key("8", "Numpad8"), '8'},                   // Num Lock on
      {key("ArrowUp", "Numpad8"), kKeyUp},          // Num Lock off
      {key("Clear", "Numpad5"), 0},
      {key("\xC3\xA9", "Digit2"), 0xE9},            // é on a French keyboard
      {key("\xE2\x82\xAC", "KeyE"), 0},             // € is beyond 255
      {key("Shift", "ShiftLeft", true), 0},
      {key("Dead", "BracketLeft"), 0},
      {key("Unidentified", ""), 0},
      {key("Escape", "Escape", false, false, true), 0},  // keys held with Alt are not read
      {key("Tab", "Tab", false, false, true), 0},
      {key("F", "KeyF", true), 'F'},                // a letter F is not a function key
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_code_for(c.press), c.code)
        << c.press.key << " at " << c.press.code << (c.press.shift ? " +Shift" : "")
        << (c.press.ctrl ? " +Ctrl" : "") << (c.press.alt ? " +Alt" : "");
  }
}

TEST(PageCanvas, TakesRedGreenBlueAndOpaqueAlpha) {
  const std::array<uint32_t, 4> pixels = {0x00123456, 0x00FF0000, 0x0000FF00, 0x000000FF};
  std::array<uint32_t, 4> rgba{};
  to_rgba(pixels.data(), pixels.size(), rgba.data());
  std::array<uint8_t, 16> bytes{};
  std::memcpy(bytes.data(), rgba.data(), bytes.size());
  const std::array<uint8_t, 16> expected = {0x12, 0x34, 0x56, 0xFF, 0xFF, 0, 0, 0xFF,
                                            0, 0xFF, 0, 0xFF, 0, 0, 0xFF, 0xFF};
  EXPECT_EQ(bytes, expected);
}

}  // namespace
}  // namespace vesk
