// Key presses in the window become the show's key codes.
#include <gtest/gtest.h>

#include "sdl_keysym.h"
#include "window/sdl_window.h"

namespace vesk {
namespace {

using testing::key;

// Runs a table of key presses, each a symbol with modifier bits, through key_code_for and compares
// the codes. Modifiers separate rows that share a symbol: Shift and Caps Lock cancel out, so A
// with both gives 'a', and keypad 8 is a digit only with Num Lock on, otherwise the up arrow.
TEST(SdlKeys, MapToKeyCodes) {
  const struct {
    SDL_Keysym key;
    // 0 where the press gives no key, as for F11 or Shift alone.
    KeyCode code;
  } cases[] = {
      {key(SDLK_ESCAPE), 27},
      {key(SDLK_TAB), 9},
      {key(SDLK_RETURN), 13},
      {key(SDLK_SPACE), 32},
      {key(SDLK_a), 'a'},
      {key(SDLK_a, KMOD_LSHIFT), 'A'},
      {key(SDLK_a, KMOD_CAPS), 'A'},
      {key(SDLK_a, KMOD_CAPS | KMOD_RSHIFT), 'a'},
      {key(SDLK_c, KMOD_LCTRL), 3},
      {key(SDLK_5), '5'},
      {key(SDLK_UP), kKeyUp},
      {key(SDLK_DOWN), kKeyDown},
      {key(SDLK_LEFT), kKeyLeft},
      {key(SDLK_RIGHT), kKeyRight},
      {key(SDLK_INSERT), kKeyInsert},
      {key(SDLK_DELETE), kKeyDelete},
      {key(SDLK_HOME), kKeyHome},
      {key(SDLK_END), kKeyEnd},
      {key(SDLK_PAGEUP), kKeyPageUp},
      {key(SDLK_PAGEDOWN), kKeyPageDown},
      {key(SDLK_F1), 267},
      {key(SDLK_F10), 276},
      {key(SDLK_F11), 0},
      {key(SDLK_KP_8, KMOD_NUM), '8'},
      {key(SDLK_KP_8), kKeyUp},
      {key(SDLK_LSHIFT), 0},
      {key(SDLK_ESCAPE, KMOD_LALT), 0},  // keys held with Alt are not read
      {key(SDLK_TAB, KMOD_RALT), 0},
  };
  for (const auto& c : cases) {
    // The modifier bits are printed too, since several rows share one key name.
    EXPECT_EQ(key_code_for(c.key), c.code) << SDL_GetKeyName(c.key.sym) << " " << c.key.mod;
  }
}

}  // namespace
}  // namespace vesk
