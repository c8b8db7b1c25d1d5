#pragma once
// A key press as SDL reports it, for the window's key tests.

#include <SDL.h>

namespace vesk::testing {

inline SDL_Keysym key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Keysym k{};
  k.sym = sym;
  k.mod = mod;
  return k;
}

}  // namespace vesk::testing
