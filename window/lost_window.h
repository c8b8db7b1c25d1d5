#pragma once
// A window destroyed from outside (by another X client) must end the show
// like a close, not the program with an X error: the errors about that one
// window are noted and otherwise ignored.

#include <SDL.h>

namespace vesk {

// Starts watching this window, until SDL shuts its video down (errors that
// destroying it may still raise are ignored too); harmless where the video
// driver is not X11.
void watch_for_lost_window(SDL_Window* window);
// Waits for the X server's answers to what was sent so far, so that errors
// about the watched window arrive while they are still ignored: after the
// window is destroyed, before SDL shuts its video down.
void settle_window_errors();
// True once the watched window is gone.
bool window_lost();

}  // namespace vesk
