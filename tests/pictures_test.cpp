// The show's pictures pinned: a hash of one frame in every scene, at the paces
// frames are compared at. They hold on every platform and compiler; a change
// in the maths, a rounding or an order of operations shows here first.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "offline_show.h"
#include "timeline/timeline.h"

namespace vesk {
namespace {

uint64_t fnv1a(const uint32_t* pixels, int32_t count) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t shift = 0; shift < 32; shift += 8) {
      hash ^= (pixels[i] >> shift) & 0xFF;
      hash *= 0x100000001b3u;
    }
  }
  return hash;
}

struct Pinned {
  int32_t fps;
  int64_t frame;
  const char* scene;
  uint64_t hash;
};

// Frames in the middle of each scene's hold; the ball's offsets and the rings'
// angles are computed per frame, so their scenes are pinned at every pace.
constexpr Pinned kPinned[] = {
    {60, 120, "loading", 0x443c112386395679u},
    {60, 850, "title", 0xcd48b37b61150f1du},
    {60, 1700, "bump", 0x7a2ab7d0daa5197fu},
    {60, 2500, "rings", 0x88a557ace923e8e4u},
    {60, 3300, "ball", 0xc7fbc839454e1fbdu},
    {60, 4100, "waves", 0x147d6ce37786580au},
    {60, 4900, "tunnel", 0x27664802ec0ad994u},
    {60, 5700, "rotozoom", 0x1b40a2655b615422u},
    {60, 6440, "finale", 0x4308cc115f647b13u},
    {30, 850, "bump", 0x5c10a8e070f6abd3u},
    {30, 1250, "rings", 0xaef8257748478d32u},
    {30, 1650, "ball", 0x6ddcc4122108d1bdu},
    {144, 4080, "bump", 0x9314459b4db34afau},
    {144, 6000, "rings", 0x0f35bfa08f7b03fcu},
    {144, 7920, "ball", 0xd5a163592f1a086du},
    {144, 13680, "rotozoom", 0x1b40a2655b615422u},
};

TEST(Pictures, AreTheSameBitForBit) {
  for (const int32_t fps : {30, 60, 144}) {
    std::map<int64_t, const Pinned*> wanted;
    for (const Pinned& p : kPinned) {
      if (p.fps == fps) wanted[p.frame] = &p;
    }
    const int64_t last = wanted.rbegin()->first;
    testing::OfflineShow offline({}, last, fps);
    std::map<int64_t, uint64_t> got;
    offline.display.frame_callback = [&](int64_t n, const uint32_t* pixels) {
      if (wanted.count(n) != 0) got[n] = fnv1a(pixels, 640 * 480);
    };
    auto scenes = std::make_unique<Scenes>();
    try {
      run_show(*offline.show, *scenes);
    } catch (const CaptureComplete&) {
      shut_down(*offline.show);
    }
    for (const auto& [frame, pinned] : wanted) {
      ASSERT_EQ(got.count(frame), 1u) << pinned->scene << " at " << fps << " fps never came";
      EXPECT_EQ(got[frame], pinned->hash) << pinned->scene << ", frame " << frame << " at " << fps
                                          << " fps: 0x" << std::hex << got[frame];
    }
  }
}

}  // namespace
}  // namespace vesk
