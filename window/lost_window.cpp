#include "window/lost_window.h"

#include <SDL_syswm.h>

#include <atomic>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <dlfcn.h>
#endif

namespace vesk {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
using Sync = int (*)(Display*, Bool);

std::atomic<unsigned long> g_window{0};
std::atomic<bool> g_lost{false};
ErrorHandler g_previous = nullptr;
SetErrorHandler g_set_handler = nullptr;
Sync g_sync = nullptr;
Display* g_display = nullptr;

// Xlib's default handler prints the error and ends the program; an error
// about the watched window only means that it has gone.
int on_x_error(Display* display, XErrorEvent* error) {
  const unsigned long window = g_window.load();
  if (window != 0 && error->resourceid == window &&
      (error->error_code == BadWindow || error->error_code == BadDrawable ||
       error->error_code == BadMatch)) {
    g_lost.store(true);
    return 0;
  }
  return g_previous != nullptr ? g_previous(display, error) : 0;
}

// SDL loads Xlib itself; the two functions are taken from the loaded library.
void find_xlib() {
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  g_set_handler = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler"));
  g_sync = reinterpret_cast<Sync>(dlsym(xlib, "XSync"));
  dlclose(xlib);  // still loaded by SDL
}

}  // namespace

void watch_for_lost_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  if (g_set_handler == nullptr) find_xlib();
  if (g_set_handler == nullptr) return;
  g_display = info.info.x11.display;
  g_lost.store(false);
  g_window.store(info.info.x11.window);
  const ErrorHandler previous = g_set_handler(on_x_error);
  if (previous != on_x_error) g_previous = previous;
}

void settle_window_errors() {
  if (g_sync != nullptr && g_display != nullptr && g_window.load() != 0) g_sync(g_display, False);
  g_display = nullptr;
}

bool window_lost() { return g_lost.load(); }

#else

void watch_for_lost_window(SDL_Window*) {}
void settle_window_errors() {}
bool window_lost() { return false; }

#endif

}  // namespace vesk
