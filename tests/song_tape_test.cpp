// The song on a tape: every point of the endless song, read from the tape,
// is what playing the song straight through gives there.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/resources.h"
#include "openmpt/song_tape.h"
#include "song_render.h"

namespace vesk {
namespace {

SongTape& complete_tape() {
  static SongTape* tape = [] {
    auto* t = new SongTape;
    if (t->load(find_resource(kMusicResource))) {
      while (!t->fill(1 << 20)) {
      }
    }
    return t;
  }();
  return *tape;
}

TEST(SongTape, EveryFrameOfTwoAndAHalfLoopsIsThePlayingStraightThrough) {
  const SongTape& tape = complete_tape();
  ASSERT_TRUE(tape.complete());
  // The song is played through block by block beside the tape, past its
  // loop point twice, and must agree with it in every sample.
  ModulePlayer player;
  ASSERT_TRUE(player.load(find_resource(kMusicResource)));
  player.restart();
  const int64_t end = tape.first_pass() + 2 * tape.loop_length() + tape.loop_length() / 2;
  std::vector<float> played(SongTape::kBlock * 2), taped(SongTape::kBlock * 2);
  int64_t differing = 0, first_differing = -1;
  for (int64_t at = 0; at < end; at += SongTape::kBlock) {
    player.render(played.data(), SongTape::kBlock, 1.0f);
    ASSERT_TRUE(tape.read(at, taped.data(), SongTape::kBlock, 1.0f));
    if (std::memcmp(played.data(), taped.data(), played.size() * sizeof(float)) != 0) {
      if (first_differing < 0) first_differing = at;
      ++differing;
    }
  }
  EXPECT_EQ(differing, 0) << "first at frame " << first_differing;
}

TEST(SongTape, ReadsFromAnyFrameAtAnyVolumeAndKeepsOnlyTheLoopsJoin) {
  const SongTape& tape = complete_tape();
  ASSERT_TRUE(tape.complete());
  const int64_t first = tape.first_pass(), loop = tape.loop_length();
  const int64_t loop_start = first - loop;
  const struct {
    const char* name;
    int64_t from;
    int64_t frames;
    int32_t volume;
  } cases[] = {
      {"the start", 0, 5000, 100},
      {"mid-pattern, odd length", 1766205, 3001, 100},
      {"across the first jump back", first - 1500, 3000, 100},
      {"just after the loop point", first + 7, 4000, 64},
      {"where the join ends", first + tape.join_length() - 700, 1400, 100},
      {"the loop's start in the first pass", loop_start - 10, 2000, 100},
      {"past one loop", first + loop + 123456, 5000, 33},
      {"across the second jump back", first + loop - 900, 2000, 100},
      {"silent", 1766205, 1000, 0},
  };
  std::vector<testing::SongWindow> windows;
  for (const auto& c : cases) windows.push_back({c.from, c.frames, {}});
  testing::play_through(find_resource(kMusicResource), windows);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    std::vector<float> read(windows[i].samples.size());
    ASSERT_TRUE(tape.read(cases[i].from, read.data(), static_cast<size_t>(cases[i].frames),
                          volume_gain(cases[i].volume)));
    EXPECT_EQ(read, testing::at_volume(windows[i].samples, cases[i].volume));
  }
  // What differs on the way round is the few notes still ringing from the
  // end of the song: the tape is not much more than the first pass.
  EXPECT_GT(tape.join_length(), 0);
  EXPECT_LT(tape.join_length(), kMusicRate);
  EXPECT_EQ(tape.bytes_used(), (first + tape.join_length()) * 2 * 4);
}

TEST(SongTape, WhileFillingGivesWhatIsReadyAndSilenceBeyond) {
  SongTape tape;
  ASSERT_TRUE(tape.load(find_resource(kMusicResource)));
  EXPECT_FALSE(tape.fill(10 * SongTape::kBlock));
  EXPECT_EQ(tape.ready(), 10 * SongTape::kBlock);
  const SongTape& whole = complete_tape();
  // Half of it ready: the ready half as the whole tape has it, then silence.
  std::vector<float> read(2048 * 2), expected(2048 * 2);
  EXPECT_FALSE(tape.read(tape.ready() - 1024, read.data(), 2048, 1.0f));
  ASSERT_TRUE(whole.read(tape.ready() - 1024, expected.data(), 2048, 1.0f));
  EXPECT_TRUE(std::equal(read.begin(), read.begin() + 2048, expected.begin()));
  EXPECT_TRUE(std::all_of(read.begin() + 2048, read.end(), [](float v) { return v == 0.0f; }));
  // Past the first pass while the loop is still being rendered.
  while (tape.ready() < tape.first_pass() + tape.loop_length() / 2) tape.fill(1 << 18);
  ASSERT_FALSE(tape.complete());
  const int64_t from = tape.ready() - 4096;
  EXPECT_TRUE(tape.read(from, read.data(), 2048, 1.0f));
  ASSERT_TRUE(whole.read(from, expected.data(), 2048, 1.0f));
  EXPECT_EQ(read, expected);
  EXPECT_FALSE(tape.read(tape.first_pass() + tape.loop_length() + 5, read.data(), 16, 1.0f));
  // Not a module: nothing to read but silence.
  SongTape none;
  EXPECT_FALSE(none.load({}));
  EXPECT_FALSE(none.fill(1024));
  EXPECT_FALSE(none.read(0, read.data(), 16, 1.0f));
  EXPECT_EQ(read[0], 0.0f);
}

}  // namespace
}  // namespace vesk
