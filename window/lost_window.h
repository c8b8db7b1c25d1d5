#pragma once
// A window destroyed from outside (by another X client) must end the show
// like a close, not the program with an X error or a hang: the errors about
// that one window are noted and otherwise ignored, and SDL is kept from
// waiting for news of a window that no longer exists.

#include <SDL.h>

namespace vesk {

// Takes X errors before SDL's video starts, so that SDL's own handler hands
// them on here, and the handler SDL puts back as its video ends is this one:
// errors that only arrive then (SDL's second connection reports them as it
// closes) are still recognised. Harmless where X11 is not loaded or used.
void prepare_for_lost_window();
// Starts watching this window, until SDL shuts its video down (errors that
// destroying it may still raise are ignored too); harmless where the video
// driver is not X11.
void watch_for_lost_window(SDL_Window* window);
// To be called just before SDL destroys the watched window: when it is gone,
// SDL would withdraw it and wait for an unmapping the server never sends.
void release_lost_window();
// Waits for the X server's answers to what was sent so far, so that errors
// about the watched window arrive while they are still ignored: after the
// window is destroyed, before SDL shuts its video down.
void settle_window_errors();
// True once the watched window is gone.
bool window_lost();

}  // namespace vesk
