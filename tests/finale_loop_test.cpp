// The finale's own loop: fade-in that ignores Escape, showing until Escape,
// then picture and music fading out together.
#include <gtest/gtest.h>

#include <memory>

#include "finale/credits.h"
#include "offline_show.h"

namespace vesk {
namespace {

using testing::OfflineShow;

TEST(FinaleLoop, IgnoresEscapeWhileFadingInAndFadesMusicOutAfterIt) {
  // Escape during the fade-in (frame 100) is read and lost; the one at frame
  // 400 is tested in pass 401, which starts the fade-out.
  OfflineShow offline({{100, kKeyEscape}, {400, kKeyEscape}});
  auto finale = std::make_unique<Finale>();
  finale->prepare(*offline.show);
  finale->run(*offline.show);

  // 3000 ms of fade-out at 60 passes per second.
  EXPECT_EQ(offline.display.frames(), 401 + 1 + 180);
  EXPECT_EQ(offline.display.closes, 1);
  EXPECT_EQ(offline.show->quit_flag, 0);

  // One volume step per fade-out pass after the one that saw Escape:
  // 100 - 1.65 n, handed over rounded.
  const auto& volumes = offline.music.volumes;
  ASSERT_EQ(volumes.size(), 180u);
  EXPECT_EQ(volumes[0], std::make_pair(int64_t{402}, 98));  // 98.35, from the next pass
  EXPECT_EQ(volumes[1].second, 97);                         // 96.7
  EXPECT_EQ(volumes[59].second, 1);                         // 1.0 after 60 passes
  EXPECT_EQ(volumes[60].second, 0);                         // 0 after 61
  for (size_t i = 60; i < volumes.size(); ++i) EXPECT_EQ(volumes[i].second, 0);
  EXPECT_EQ(offline.show->music_volume, 0.0);
}

TEST(FinaleLoop, FadesInForThreeSecondsAndPaintsTheBarsBlack) {
  OfflineShow offline({}, 300);
  offline.show->frame.pixels.fill(0xFFFFFF);
  std::vector<uint32_t> band;
  offline.display.frame_callback = [&](int64_t, const uint32_t* pixels) {
    band.push_back(pixels[170 * 640 + 5]);
  };
  auto finale = std::make_unique<Finale>();
  finale->prepare(*offline.show);
  EXPECT_THROW(finale->run(*offline.show), CaptureComplete);
  for (uint32_t p : band) EXPECT_EQ(p, 0u);
  EXPECT_EQ(offline.show->fade_level, 8 * 181);  // the fade-in stops at 3000 ms
}

}  // namespace
}  // namespace vesk
