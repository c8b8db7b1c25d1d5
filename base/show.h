#pragma once
// The state that the whole show shares, and the services every scene uses.
// One Show lives for the run; tests make fresh ones.

#include <cstdint>
#include <memory>

#include "base/clock.h"
#include "base/dialogs.h"
#include "base/display.h"
#include "base/frame_buffer.h"
#include "base/images.h"
#include "base/key_ring.h"
#include "base/music.h"
#include "base/numeric.h"
#include "base/palette.h"
#include "base/random.h"

namespace vesk {

struct Platform {
  Display& display;
  Clock& clock;
  Music& music;
  Dialogs& dialogs;
};

inline constexpr int32_t kExitSuccess = 0;
inline constexpr int32_t kExitFailure = 255;  // the -1 of the show, as Linux sees it

inline constexpr const char* kMusicCaption = "Music Player from Resource";
inline constexpr const char* kMusicVersionMessage = "Error: BASS version 2.2 or above required";
inline constexpr const char* kMusicDeviceMessage = "Error: BASS_Init failed";
inline constexpr const char* kMusicLoadMessage = "Can't load resource music ";

class Show {
 public:
  // With `pictures`, the show reads those of another show, loaded there and
  // never changed, instead of loading its own.
  explicit Show(Platform platform, Images* pictures = nullptr)
      : display(platform.display), clock(platform.clock), music(platform.music),
        dialogs(platform.dialogs), own_images_(pictures == nullptr ? std::make_unique<Images>() : nullptr),
        images(pictures != nullptr ? *pictures : *own_images_) {}
  Show(const Show&) = delete;
  Show& operator=(const Show&) = delete;

  Display& display;
  Clock& clock;
  Music& music;
  Dialogs& dialogs;

  FrameBuffer frame;
  int32_t fade_level = 0;
  PaletteRamps ramps{};

 private:
  std::unique_ptr<Images> own_images_;

 public:
  Images& images;
  // Whether the pictures are another show's, already loaded.
  bool images_borrowed() const { return own_images_ == nullptr; }

  // 1 once started, 3 once a loop has seen Escape: the rest of the show is skipped.
  int32_t quit_flag = 0;
  // The key string read at the end of the latest pass of any loop.
  KeyString key_string;
  // The clock reading at the top of the current pass, in seconds.
  double frame_time = 0.0;
  // Which of the timeline's loops runs now (its number there), -1 before the
  // first; read by whoever needs to know where the show has got to.
  int32_t scene_number = -1;
  // The last volume handed to the music, 0..100.
  double music_volume = 100.0;
  Random random;

  double clock_seconds() { return clock.seconds(); }
  double clock_milliseconds() { return milliseconds(clock.seconds()); }
  // The frame time in milliseconds: what every time test of a pass compares.
  double now() const { return milliseconds(frame_time); }

  void present() { display.present(frame.data()); }
  void read_key_string() { key_string = display.read_key_string(); }
  bool escape_read() const { return key_string.is(kKeyEscape); }
  bool stop_requested() const { return display.stop_requested(); }

  // Prepares the music; on failure tells the user with the engine's message
  // and returns false.
  bool prepare_music();
  // Limits v to 0..100, keeps it as the music volume and hands the engine its
  // nearest integer.
  void set_volume(double v);
};

}  // namespace vesk
