#pragma once
// Key presses in the page become the show's key codes, by the window's rules:
// keys held with Alt give nothing, the named keys their codes, F1..F10 theirs,
// letters the layout's letter (upper case with Shift or Caps Lock, a control
// code with Ctrl), every other key the character of 1..255 on it unshifted.

#include <string_view>

#include "base/key_ring.h"

namespace vesk {

// What a keydown event says: KeyboardEvent.key (the layout's character or the
// key's name, with Shift, Caps Lock and Num Lock already applied) and
// KeyboardEvent.code (the key's place on a US keyboard).
struct PageKey {
  std::string_view key;
  std::string_view code;
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
};

// The key code for a key press, or 0 when the press gives none.
KeyCode key_code_for(const PageKey& press);

}  // namespace vesk
