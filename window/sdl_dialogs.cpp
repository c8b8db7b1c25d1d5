#include "window/sdl_dialogs.h"

#include <SDL.h>

#include <cstdio>

namespace vesk {

void SdlDialogs::error(const char* caption, const char* message) {
  std::fprintf(stderr, "%s: %s\n", caption, message);
  // Without a display the box cannot be shown; the line above has said it.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, message, nullptr);
}

}  // namespace vesk
