// Loaded into vesk with LD_PRELOAD by bench/window_start.sh: writes the
// monotonic time (ns) of every window made, of every picture handed to the
// screen and of every key press the program takes (from SDL_PollEvent), to
// the file VESK_PRESENT_TIMES names.
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static FILE* out;

static void note(const char* what) {
  if (out == NULL) {
    const char* path = getenv("VESK_PRESENT_TIMES");
    if (path == NULL || (out = fopen(path, "w")) == NULL) return;
    setvbuf(out, NULL, _IOLBF, 0);
  }
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  fprintf(out, "%s %lld\n", what, (long long)t.tv_sec * 1000000000LL + t.tv_nsec);
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
  static SDL_Window* (*real)(const char*, int, int, int, int, Uint32);
  if (real == NULL) {
    real = (SDL_Window * (*)(const char*, int, int, int, int, Uint32)) dlsym(RTLD_NEXT, "SDL_CreateWindow");
  }
  note("window");
  return real(title, x, y, w, h, flags);
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
  static int (*real)(SDL_Window*);
  if (real == NULL) real = (int (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
  int result = real(window);
  note("present");
  return result;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static int (*real)(SDL_Window*, const SDL_Rect*, int);
  if (real == NULL) {
    real = (int (*)(SDL_Window*, const SDL_Rect*, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
  }
  int result = real(window, rects, count);
  note("present");
  return result;
}

int SDL_PollEvent(SDL_Event* event) {
  static int (*real)(SDL_Event*);
  if (real == NULL) real = (int (*)(SDL_Event*))dlsym(RTLD_NEXT, "SDL_PollEvent");
  int result = real(event);
  if (result == 1 && event != NULL && event->type == SDL_KEYDOWN) note("key");
  return result;
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static void (*real)(SDL_Renderer*);
  if (real == NULL) real = (void (*)(SDL_Renderer*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
  real(renderer);
  note("present");
}

// The music's start: a run's show time lines up with a capture's from here.
void SDL_PauseAudioDevice(SDL_AudioDeviceID device, int pause_on) {
  static void (*real)(SDL_AudioDeviceID, int);
  if (real == NULL) real = (void (*)(SDL_AudioDeviceID, int))dlsym(RTLD_NEXT, "SDL_PauseAudioDevice");
  real(device, pause_on);
  if (pause_on == 0) note("music");
}
