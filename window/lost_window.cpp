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
using PutBackEvent = int (*)(Display*, XEvent*);
using GetWindowAttributes = Status (*)(Display*, Window, XWindowAttributes*);

std::atomic<unsigned long> g_window{0};
std::atomic<bool> g_lost{false};
ErrorHandler g_previous = nullptr;
SetErrorHandler g_set_handler = nullptr;
Sync g_sync = nullptr;
PutBackEvent g_put_back = nullptr;
GetWindowAttributes g_get_attributes = nullptr;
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

// The functions are taken from the Xlib that SDL uses; `load` loads it
// first, where SDL has not yet done so.
void find_xlib(bool load) {
  if (g_set_handler != nullptr) return;
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | (load ? 0 : RTLD_NOLOAD));
  if (xlib == nullptr) return;
  g_set_handler = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler"));
  g_sync = reinterpret_cast<Sync>(dlsym(xlib, "XSync"));
  g_put_back = reinterpret_cast<PutBackEvent>(dlsym(xlib, "XPutBackEvent"));
  g_get_attributes = reinterpret_cast<GetWindowAttributes>(dlsym(xlib, "XGetWindowAttributes"));
  // Loaded here, it stays for SDL; loaded by SDL, SDL holds it.
  if (!load) dlclose(xlib);
}

void install_handler() {
  if (g_set_handler == nullptr) return;
  const ErrorHandler previous = g_set_handler(on_x_error);
  if (previous != on_x_error) g_previous = previous;
}

}  // namespace

void prepare_for_lost_window() {
  // Only where SDL will use X: a display to talk to, no other driver asked for.
  const char* driver = SDL_getenv("SDL_VIDEODRIVER");
  if (SDL_getenv("DISPLAY") == nullptr || (driver != nullptr && SDL_strcmp(driver, "x11") != 0)) {
    return;
  }
  find_xlib(true);
  install_handler();
}

void watch_for_lost_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  find_xlib(false);
  if (g_set_handler == nullptr) return;
  g_display = info.info.x11.display;
  g_lost.store(false);
  g_window.store(info.info.x11.window);
  install_handler();
}

void release_lost_window() {
  if (g_put_back == nullptr || g_display == nullptr) return;
  // A window destroyed since the last news would only be found out inside
  // SDL's wait: ask the server now (the error, if any, marks it lost).
  if (!g_lost.load() && g_get_attributes != nullptr) {
    XWindowAttributes attributes;
    g_get_attributes(g_display, g_window.load(), &attributes);
  }
  if (!g_lost.load()) return;
  // Hiding a window it believes shown, SDL withdraws it and waits for its
  // UnmapNotify; for a destroyed window none comes. One put at the head of
  // the queue ends that wait; unread, it goes with the window.
  XEvent event{};
  event.xunmap.type = UnmapNotify;
  event.xunmap.display = g_display;
  event.xunmap.event = g_window.load();
  event.xunmap.window = g_window.load();
  g_put_back(g_display, &event);
}

void settle_window_errors() {
  if (g_sync != nullptr && g_display != nullptr && g_window.load() != 0) g_sync(g_display, False);
  g_display = nullptr;
}

bool window_lost() { return g_lost.load(); }

#else

void prepare_for_lost_window() {}
void watch_for_lost_window(SDL_Window*) {}
void release_lost_window() {}
void settle_window_errors() {}
bool window_lost() { return false; }

#endif

}  // namespace vesk
