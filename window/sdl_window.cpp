#include "window/sdl_window.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <cstring>
#include <thread>

#include "base/images.h"
#include "base/resources.h"
#include "window/lost_window.h"

#if defined(__linux__)
#include <unistd.h>
#endif

namespace vesk {

namespace {

// The logo's letter on the title bar and in the task switcher; a window
// without it is still a window, so a failure here is not one.
void set_icon(SDL_Window* window) {
  DecodedImage icon = decode_png(find_resource(kIconResource));
  if (icon.width == 0) return;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(icon.pixels.data(), icon.width, icon.height, 32,
                                         icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace

KeyCode key_code_for(const SDL_Keysym& key) {
  if (key.mod & KMOD_ALT) return 0;
  const bool numlock = (key.mod & KMOD_NUM) != 0;
  switch (key.sym) {
    case SDLK_UP: return kKeyUp;
    case SDLK_DOWN: return kKeyDown;
    case SDLK_LEFT: return kKeyLeft;
    case SDLK_RIGHT: return kKeyRight;
    case SDLK_INSERT: return kKeyInsert;
    case SDLK_DELETE: return kKeyDelete;
    case SDLK_HOME: return kKeyHome;
    case SDLK_END: return kKeyEnd;
    case SDLK_PAGEUP: return kKeyPageUp;
    case SDLK_PAGEDOWN: return kKeyPageDown;
    case SDLK_KP_ENTER: return kKeyEnter;
    case SDLK_KP_DIVIDE: return '/';
    case SDLK_KP_MULTIPLY: return '*';
    case SDLK_KP_MINUS: return '-';
    case SDLK_KP_PLUS: return '+';
    default: break;
  }
  if (key.sym >= SDLK_F1 && key.sym <= SDLK_F10) {
    return static_cast<KeyCode>(kKeyF1 + (key.sym - SDLK_F1));
  }
  // The keypad gives digits with Num Lock on and moves the cursor without it.
  static constexpr SDL_Keycode kPad[] = {SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3,
                                         SDLK_KP_4, SDLK_KP_5, SDLK_KP_6, SDLK_KP_7,
                                         SDLK_KP_8, SDLK_KP_9, SDLK_KP_PERIOD};
  static constexpr KeyCode kPadMoves[] = {kKeyInsert, kKeyEnd,  kKeyDown, kKeyPageDown,
                                          kKeyLeft,   0,        kKeyRight, kKeyHome,
                                          kKeyUp,     kKeyPageUp, kKeyDelete};
  for (int i = 0; i < 11; ++i) {
    if (key.sym == kPad[i]) {
      if (!numlock) return kPadMoves[i];
      return static_cast<KeyCode>(i < 10 ? '0' + i : '.');
    }
  }
  // Every other key gives the character the layout puts on it, when that is
  // one character of 1..255.
  if (key.sym <= 0 || key.sym > 255) return 0;
  KeyCode code = static_cast<KeyCode>(key.sym);
  if (code >= 'a' && code <= 'z') {
    if (key.mod & KMOD_CTRL) return static_cast<KeyCode>(code & 0x1F);
    const bool shifted = (key.mod & KMOD_SHIFT) != 0;
    const bool caps = (key.mod & KMOD_CAPS) != 0;
    if (shifted != caps) code = static_cast<KeyCode>(code - 'a' + 'A');
  }
  return code;
}

Uint32 sdl_pixel_format(int32_t format_index) {
  const PixelFormat& f = kPixelFormats[format_index];
  return SDL_MasksToPixelFormatEnum(f.bits, f.red_mask, f.green_mask, f.blue_mask, 0);
}

RowConverter converter_for(Uint32 sdl_format) {
  const int32_t index = pixel_format_of(sdl_format);
  return index < 0 ? nullptr : fastest_converters().convert[index];
}

namespace {

// Whether the renderer draws on a graphics processor, asking OpenGL's own
// driver name where it draws through OpenGL (its context is current then).
bool on_graphics_processor(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  const char* gl_renderer = nullptr;
  if (SDL_GL_GetCurrentContext() != nullptr) {
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    if (auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"))) {
      gl_renderer = reinterpret_cast<const char*>(get_string(GL_RENDERER));
    }
  }
  return renderer_on_graphics_processor(info.name, (info.flags & SDL_RENDERER_ACCELERATED) != 0,
                                        gl_renderer);
}

}  // namespace

void quit_sdl() { SDL_Quit(); }

bool graphics_processor_likely() {
#if defined(__linux__)
  // Mesa's switch to its software rasteriser.
  const char* software = SDL_getenv("LIBGL_ALWAYS_SOFTWARE");
  if (software != nullptr && software[0] != '\0' && std::strcmp(software, "0") != 0) return false;
  // A graphics processor this user may draw with has a render node.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("renderD", 0) == 0 && access(entry.path().c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
#else
  return true;
#endif
}

int32_t SdlDisplay::fail(const char* what) {
  failure_ = std::string(what) + ": " + SDL_GetError();
  return 0;
}

bool SdlDisplay::start_video() {
  if (video_) return true;
  // Signals are the program's to handle: they ask the show to end.
  if (settings_.stop_signal != nullptr) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  prepare_for_lost_window();
#if defined(__linux__)
  // The show reads key presses, never composed text, so the locale's table
  // of compose sequences (thousands of lines, which libX11 parses as SDL
  // opens its input method, a quarter of the time to the first picture) is
  // left out, unless the user names a table of their own. Only SDL's start
  // reads it: the environment is as it was afterwards.
  const bool compose_table_given = SDL_getenv("XCOMPOSEFILE") != nullptr;
  if (!compose_table_given) setenv("XCOMPOSEFILE", "/dev/null", 1);
#endif
  video_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
#if defined(__linux__)
  if (!compose_table_given) unsetenv("XCOMPOSEFILE");
#endif
  return video_;
}

int32_t SdlDisplay::open(const char* name, int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
  failure_.clear();
  if (!start_video()) return fail("no display");
  // With no screen SDL falls back to drivers that show nothing; those count
  // only when asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 ||
                            std::strcmp(driver, "dummy") == 0) &&
      (wanted == nullptr || std::strcmp(wanted, driver) != 0)) {
    SDL_SetError("no screen to show the show on (is DISPLAY set?)");
    return fail("no display");
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, settings_.vsync ? "1" : "0");
  // Full screen, switching to another program minimises the show, which then
  // counts as out of sight.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "1");
  // The window's surface must be the platform's own memory, never a texture
  // SDL draws through a renderer of its own: that is the cost it avoids.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);

  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  int32_t scale = settings_.scale;
  if (scale <= 0) {
    SDL_Rect usable{0, 0, width, height};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, width, height};
    scale = std::clamp(std::min(usable.w / width, usable.h / height), 1, 8);
  }
  // Also the size the window gets when it leaves full screen.
  const SDL_Point windowed{width * scale, height * scale};
  int window_width = windowed.x, window_height = windowed.y;
  if (settings_.fullscreen) {
    // The desktop's own mode, no mode switch. The window already covers the
    // screen, so it is right even where no window manager resizes it.
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    SDL_Rect bounds{0, 0, width, height};
    if (SDL_GetDisplayBounds(0, &bounds) == 0) {
      x = bounds.x;
      y = bounds.y;
      window_width = bounds.w;
      window_height = bounds.h;
    }
  }
  name_ = name;
  place_ = {x, y, window_width, window_height};
  flags_ = flags;
  // The one choice of path, made here: the window's own surface, or a
  // streaming texture drawn by SDL's renderer.
  bool surface = false;
  if (!choose_path(surface)) return fail("cannot create the window");
  if (surface && surface_.open(window_, width, height, settings_.scaling == Scaling::integer)) {
    path_ = "surface";
  } else if (open_texture() == 0) {
    return 0;
  }

  watch_for_lost_window(window_);
  player_.attach(window_, name, windowed, path_.c_str());
  SDL_DisableScreenSaver();
  active_ = true;
  pacer_.restart();
  return 1;
}

SDL_Window* SdlDisplay::create_window(Uint32 extra_flags) {
  SDL_Window* window = SDL_CreateWindow(name_.c_str(), place_.x, place_.y, place_.w, place_.h,
                                        flags_ | extra_flags);
  if (window != nullptr) set_icon(window);
  return window;
}

bool SdlDisplay::choose_path(bool& surface) {
  using Renderer = WindowSettings::Renderer;
  surface = settings_.renderer == Renderer::surface;
  // Without a graphics processor a renderer costs far more than the show.
  // Whether there is one is told from the system, not by making a renderer
  // on a window of its own (that loads the OpenGL driver and shows the
  // window twice).
  if (settings_.renderer == Renderer::automatic) surface = !graphics_processor_likely();
  Uint32 extra = 0;
#if defined(__linux__)
  // The renderer draws through OpenGL there: a window made without it would
  // be made again by the renderer.
  if (!surface) extra = SDL_WINDOW_OPENGL;
#endif
  window_ = create_window(extra);
  // Where there is no OpenGL at all, SDL's renderer draws in software.
  if (window_ == nullptr && extra != 0) window_ = create_window(0);
  if (window_ == nullptr) return false;
  if (settings_.renderer == Renderer::automatic && !surface) {
    // A renderer that draws on one is kept; a software one gives way to the
    // surface of the same window.
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr || !on_graphics_processor(renderer_)) {
      if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
      surface = true;
    }
  }
  // Smooth scaling, and a --format other than the window's own, need a
  // texture: the surface shows every pixel as a block, in its own format.
  if (surface && (settings_.scaling == Scaling::smooth ||
                  (settings_.format >= 0 &&
                   pixel_format_of(SDL_GetWindowPixelFormat(window_)) != settings_.format))) {
    surface = false;
  }
  return true;
}

int32_t SdlDisplay::open_texture() {
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) return fail("cannot create a renderer");
  if (SDL_RenderSetLogicalSize(renderer_, width_, height_) != 0) {
    return fail("cannot scale the picture");
  }
  if (settings_.scaling == Scaling::integer) SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  Uint32 format = SDL_PIXELFORMAT_RGB888;
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) != 0) info = SDL_RendererInfo{};
  if (settings_.format >= 0) {
    format = sdl_pixel_format(settings_.format);
  } else if (info.num_texture_formats > 0) {
    format = info.texture_formats[0];
  }
  texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, width_, height_);
  if (texture_ == nullptr) return fail("cannot create the picture's texture");
  // A 32-bit format's top byte may be alpha to SDL; the picture is opaque.
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  if (settings_.scaling == Scaling::smooth) SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
  if (SDL_QueryTexture(texture_, &format, nullptr, nullptr, nullptr) != 0) {
    return fail("cannot query the picture's texture");
  }
  convert_ = converter_for(format);
  if (convert_ == nullptr) {
    SDL_SetError("%s is none of the eight known formats", SDL_GetPixelFormatName(format));
    return fail("unknown pixel format");
  }
  path_ = std::string("texture (") + (info.name != nullptr ? info.name : "?") + ")";
  return 1;
}

void SdlDisplay::take_events() {
  if (settings_.stop_signal != nullptr && settings_.stop_signal->load(std::memory_order_relaxed) != 0) {
    request_stop();
  }
  // A window destroyed from outside ends the show as closing it does.
  if (window_lost()) request_stop();
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_KEYDOWN:
        // Keys count only with the focus; the player's own never reach the
        // ring, and while paused no other key does either.
        if (focused_ && !player_.take_key(event.key, *this) && !player_.paused()) {
          const KeyCode code = key_code_for(event.key.keysym);
          if (code != 0) key_ring_.put(code);
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT && event.button.clicks == 2) {
          player_.double_click();
        }
        break;
      case SDL_QUIT:
        // Closing the window asks the show to end; it is no key, so the
        // finale takes it even during its fade-in.
        request_stop();
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focused_ = false;
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused_ = true;
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) surface_.resized();
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) surface_.exposed();
        player_.window_event(event.window);
        break;
      default:
        break;
    }
  }
  // The show is in the background only while its window cannot be seen
  // (minimised or hidden); merely without the focus, it plays on in view.
  if (window_ != nullptr) {
    active_ = (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
  }
}

void SdlDisplay::keep_pace() { std::this_thread::sleep_until(pacer_.due(Pacer::Clock::now())); }

void SdlDisplay::show_again(bool fresh) {
  bool changed = false;
  const int32_t count = overlay_boxes(changed);
  if (surface_.is_open()) {
    // The surface may be new (a resize): the whole picture goes again.
    surface_.exposed();
    if (held_ != nullptr && surface_.draw(held_, boxes_.data(), count)) surface_.show();
    return;
  }
  if (fresh && held_ != nullptr) {
    void* target = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &target, &pitch) != 0) return;
    convert_picture(convert_, held_, width_, height_, target, pitch);
    SDL_UnlockTexture(texture_);
  }
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  render_overlay(count, changed);
  SDL_RenderPresent(renderer_);
}

int32_t SdlDisplay::overlay_boxes(bool& changed) {
  return player_.overlay().boxes(boxes_, Overlay::Clock::now(), changed);
}

void SdlDisplay::render_overlay(int32_t count, bool changed) {
  for (int32_t i = 0; i < count; ++i) {
    const OverlayBox& box = boxes_[i];
    SDL_Texture*& texture = box_textures_[i];
    int w = 0, h = 0;
    if (texture != nullptr) SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    if (texture == nullptr || w < box.width || h < box.height) {
      if (texture != nullptr) SDL_DestroyTexture(texture);
      // Made once at the largest size a box takes.
      texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  Overlay::kMessageWidth, Overlay::kMessageHeight);
      if (texture == nullptr) continue;
      SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
      changed = true;
    }
    const SDL_Rect area{0, 0, box.width, box.height};
    if (changed) {
      SDL_UpdateTexture(texture, &area, box.pixels, box.pitch * 4);
    }
    const SDL_Rect place{box.x, box.y, box.width, box.height};
    SDL_RenderCopy(renderer_, texture, &area, &place);
  }
}

void SdlDisplay::hold() {
  player_.begin_pause();
  // The pause mark goes up at once.
  if (active_) show_again(false);
  while (player_.paused() && !stop_requested()) {
    // Asleep until the window has news; waking every tenth of a second lets
    // a stop request that comes by no event be seen. Signals and a lost
    // window come by no event: look every time. A message on the screen
    // wakes it as it is due to go.
    int timeout = 100;
    const auto now = Overlay::Clock::now();
    const bool message = player_.overlay().enabled() && now < player_.overlay().message_until();
    if (message) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          player_.overlay().message_until() - now);
      timeout = std::clamp(static_cast<int>(left.count()) + 1, 1, 100);
    }
    SDL_WaitEventTimeout(nullptr, timeout);
    take_events();
    const bool fresh = player_.take_new_picture();
    const bool message_gone = message && Overlay::Clock::now() >= player_.overlay().message_until();
    if ((player_.take_redraw() || fresh || message_gone) && active_) show_again(fresh);
  }
  player_.end_pause();
  // The schedule starts afresh: no rush of passes to make up for the pause.
  pacer_.restart();
}

int32_t SdlDisplay::present(const uint32_t* pixels) {
  if (convert_ == nullptr && !surface_.is_open()) return 0;  // not open
  take_events();
  if (!active_ || window_lost()) {
    SDL_Delay(1);
    keep_pace();
    return 1;
  }
  bool boxes_changed = false;
  const int32_t boxes = overlay_boxes(boxes_changed);
  if (surface_.is_open()) {
    // No vertical blank to wait for here: the pace alone keeps the schedule.
    // A dropped frame keeps the pace too, so that a surface that cannot be
    // had for a while does not set the show racing.
    const bool drawn = surface_.draw(pixels, boxes_.data(), boxes);
    keep_pace();
    if (!drawn || !surface_.show()) return 0;
    player_.count_pass();
    // A pause holds this frame on screen; the frame buffer holds still too.
    if (player_.pause_wanted()) {
      held_ = pixels;
      hold();
      held_ = nullptr;
    }
    return 1;
  }
  void* target = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &target, &pitch) != 0) return 0;
  convert_picture(convert_, pixels, width_, height_, target, pitch);
  SDL_UnlockTexture(texture_);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  render_overlay(boxes, boxes_changed);
  keep_pace();
  SDL_RenderPresent(renderer_);
  player_.count_pass();
  // A pause holds this frame on screen.
  if (player_.pause_wanted()) {
    held_ = pixels;
    hold();
    held_ = nullptr;
  }
  return 1;
}

void SdlDisplay::close() {
  player_.detach();
  surface_.close();
  path_.clear();
  for (SDL_Texture*& box : box_textures_) {
    if (box != nullptr) SDL_DestroyTexture(box);
    box = nullptr;
  }
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) {
    release_lost_window();
    SDL_DestroyWindow(window_);
    settle_window_errors();
  }
  texture_ = nullptr;
  convert_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (video_) {
    SDL_EnableScreenSaver();
    SDL_ShowCursor(SDL_ENABLE);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_ = false;
  }
}

}  // namespace vesk
