// The services Show offers every scene.
#include <gtest/gtest.h>

#include "offline_show.h"

namespace vesk {
namespace {

TEST(SetVolume, LimitsToZeroToHundredKeepsTheValueAndPassesItsNearestInteger) {
  const struct {
    double given;
    double kept;
    // Halves go to the even neighbour: 50.5 and 49.5 both pass 50, and 0.5 passes 0, while the
    // kept value stays unrounded.
    int32_t passed;
  } cases[] = {{-3.3, 0.0, 0},     {150.0, 100.0, 100}, {50.5, 50.5, 50},  {49.5, 49.5, 50},
               {98.35, 98.35, 98}, {0.5, 0.5, 0},       {1.65, 1.65, 2},   {100.0, 100.0, 100}};
  for (const auto& c : cases) {
    // A new show for each case, so the one recorded volume can only come from this call.
    testing::OfflineShow offline;
    offline.show->set_volume(c.given);
    EXPECT_EQ(offline.show->music_volume, c.kept) << c.given;
    ASSERT_EQ(offline.music.volumes.size(), 1u);
    EXPECT_EQ(offline.music.volumes[0].second, c.passed) << c.given;
  }
}

}  // namespace
}  // namespace vesk
