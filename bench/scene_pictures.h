#pragma once
// The pictures for the scene benchmarks: the ones built into the program, and
// a busy stand-in for any that is missing, so that a scene never times an
// empty picture.

#include <cstdint>
#include <vector>

#include "base/images.h"

namespace vesk::bench {

// Frames into a scene that count as its middle: half of its 13 s at 60 passes
// per second.
inline constexpr int32_t kMidShowFrames = 390;

inline uint32_t stand_in_colour(int32_t x, int32_t y) {
  return ((static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u) >> 6 &
          0xFFFFFF) | 0x010101;
}

inline void load_scene_pictures(Images& images) {
  load_remaining_images(images, [] {});
  if (images.width[0] == 0) {
    std::vector<uint32_t> picture(640 * 480);
    for (int32_t x = 0; x < 640; ++x) {
      for (int32_t y = 0; y < 480; ++y) picture[y * 640 + x] = stand_in_colour(x, y);
    }
    images.set_title(picture.data(), 640, 480, 640);
    images.width[0] = 640;
    images.height[0] = 480;
  }
  if (images.width[5] == 0) {
    for (int32_t x = 0; x < 320; ++x) {
      for (int32_t y = 0; y < 240; ++y) images.slot5[x * 240 + y] = stand_in_colour(x, y);
    }
    images.width[5] = 320;
    images.height[5] = 240;
  }
  if (images.width[6] == 0) {
    // A gently rolling relief: neighbouring pixels lean alike, as in a picture.
    for (int32_t x = 0; x < 320; ++x) {
      for (int32_t y = 0; y < 240; ++y) {
        const int32_t red = 128 + ((x * 7 + y * 3) % 64) - 32;
        const int32_t green = 128 + ((x * 2 + y * 5) % 48) - 24;
        images.slot6[x * 240 + y] = displacement_of(red, green);
      }
    }
    images.width[6] = 320;
    images.height[6] = 240;
  }
}

}  // namespace vesk::bench
