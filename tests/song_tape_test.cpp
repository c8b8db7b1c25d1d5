// The song on a tape: every point of the endless song, read from the tape,
// is what playing the song straight through gives there, as 16-bit samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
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
  SongTape& tape = complete_tape();
  ASSERT_TRUE(tape.complete());
  // The song is played through block by block beside the tape, past its
  // loop point twice, and must agree with it in every sample.
  ModulePlayer player;
  ASSERT_TRUE(player.load(find_resource(kMusicResource)));
  player.restart();
  const int64_t end = tape.first_pass() + 2 * tape.loop_length() + tape.loop_length() / 2;
  std::vector<float> played(SongTape::kBlock * 2);
  std::vector<int16_t> expected(played.size()), taped(played.size());
  int64_t differing = 0, first_differing = -1;
  for (int64_t at = 0; at < end; at += SongTape::kBlock) {
    player.render(played.data(), SongTape::kBlock, 1.0f);
    std::transform(played.begin(), played.end(), expected.begin(), to_sample);
    ASSERT_TRUE(tape.read_samples(at, taped.data(), SongTape::kBlock));
    if (taped != expected) {
      if (first_differing < 0) first_differing = at;
      ++differing;
    }
  }
  EXPECT_EQ(differing, 0) << "first at frame " << first_differing;
}

TEST(SongTape, ReadsFromAnyFrameAtAnyVolumeAndKeepsOnlyTheLoopsJoinPacked) {
  SongTape& tape = complete_tape();
  ASSERT_TRUE(tape.complete());
  const int64_t first = tape.first_pass(), loop = tape.loop_length();
  const int64_t loop_start = first - loop;
  const int64_t block = tape.packed_block();
  const struct {
    const char* name;
    int64_t from;
    int64_t frames;
    int32_t volume;
  } cases[] = {
      {"the start", 0, 5000, 100},
      {"mid-pattern, odd length", 1766205, 3001, 100},
      {"across a packed block's end", 300 * block - 7, 20, 100},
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
  // end of the song: the tape is not much more than the first pass, packed
  // to under half the 4 bytes a frame it has as samples (without blocks
  // read from earlier rows, 55 %); the engine is gone.
  EXPECT_GT(tape.join_length(), 0);
  EXPECT_LT(tape.join_length(), kMusicRate);
  EXPECT_GT(tape.bytes_used(), 0);
  EXPECT_LT(tape.bytes_used(), first * 4 * 50 / 100);
  ModulePlayer song;
  ASSERT_TRUE(song.load(find_resource(kMusicResource)));
  ASSERT_GT(song.row_frames(), 0);
  EXPECT_EQ(song.row_frames() % tape.packed_block(), 0);
  EXPECT_FALSE(tape.engine_loaded());
}

TEST(SongTape, WhileFillingGivesWhatIsReadyAndSilenceBeyond) {
  SongTape tape;
  ASSERT_TRUE(tape.load(find_resource(kMusicResource)));
  EXPECT_EQ(tape.ready(), 0);
  EXPECT_FALSE(tape.fill(10 * SongTape::kBlock));
  SongTape& whole = complete_tape();
  const int64_t ready = tape.ready();
  ASSERT_GT(ready, 0);
  ASSERT_LE(ready, 10 * SongTape::kBlock);
  // The ready part as the whole tape has it, then silence.
  std::vector<int16_t> read(2048 * 2), expected(2048 * 2);
  EXPECT_FALSE(tape.read_samples(ready - 1024, read.data(), 2048));
  ASSERT_TRUE(whole.read_samples(ready - 1024, expected.data(), 2048));
  EXPECT_TRUE(std::equal(read.begin(), read.begin() + 2048, expected.begin()));
  EXPECT_TRUE(std::all_of(read.begin() + 2048, read.end(), [](int16_t v) { return v == 0; }));
  // Past the first pass while the loop is still being rendered.
  while (tape.ready() < tape.first_pass() + tape.loop_length() / 2) tape.fill(1 << 18);
  ASSERT_FALSE(tape.complete());
  EXPECT_TRUE(tape.engine_loaded());
  const int64_t from = tape.ready() - 4096;
  EXPECT_TRUE(tape.read_samples(from, read.data(), 2048));
  ASSERT_TRUE(whole.read_samples(from, expected.data(), 2048));
  EXPECT_EQ(read, expected);
  EXPECT_FALSE(tape.read_samples(tape.first_pass() + tape.loop_length() + 5, read.data(), 16));
  // Not a module: nothing to read but silence.
  SongTape none;
  EXPECT_FALSE(none.load({}));
  EXPECT_FALSE(none.fill(1024));
  std::vector<float> silence(32, 1.0f);
  EXPECT_FALSE(none.read(0, silence.data(), 16, 1.0f));
  EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [](float v) { return v == 0.0f; }));
}

TEST(SongTape, AReaderBesideTheFillerGetsWhatTheWholeTapeHasWhereverItIsReady) {
  SongTape tape;
  ASSERT_TRUE(tape.load(find_resource(kMusicResource)));
  SongTape& whole = complete_tape();
  std::thread filler([&] {
    while (!tape.fill(3 * SongTape::kBlock)) {
    }
  });
  // Always at the edge of what is ready, where the filler is writing.
  std::vector<int16_t> read(1500 * 2), expected(1500 * 2);
  int64_t reads = 0, wrong = 0;
  while (!tape.complete()) {
    const int64_t from = std::max<int64_t>(0, tape.ready() - 1000);
    if (!tape.read_samples(from, read.data(), 1000)) continue;
    ++reads;
    whole.read_samples(from, expected.data(), 1000);
    if (!std::equal(read.begin(), read.begin() + 2000, expected.begin())) ++wrong;
  }
  filler.join();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace vesk
