// Saved states and seeks: a show restored from a state, or put at a frame
// through the kept states, draws the very frames of a continuous run.
#include "timeline/seek.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/dialogs.h"
#include "base/offline_display.h"

namespace vesk {
namespace {

// A show of its own on the capture clock, silent, driven pass by pass.
struct ShowRun : UnseenShow {
  using UnseenShow::UnseenShow;

  // One pass presented, as a platform does; false once the show has ended.
  bool step(SavedState* before = nullptr) {
    if (!engine.step(before)) return false;
    show->present();
    return true;
  }
  std::vector<uint32_t> frame() const { return {show->frame.pixels.begin(), show->frame.pixels.end()}; }
};

// Where the show is in each pass, from a run that draws nothing it need not.
struct Pass {
  int32_t row;
  Phase phase;
  int32_t rounds;
};

std::vector<Pass> passes_until(int32_t fps, int64_t last) {
  ShowRun run(fps);
  std::vector<Pass> passes;
  while (run.engine.passes() <= last) {
    const int64_t n = run.engine.passes();
    if (!run.engine.step_unseen()) break;
    run.clock.count_present();
    if (n >= 10) passes.push_back({run.engine.row(), run.engine.phase(), run.scenes->finale.rounds()});
  }
  return passes;
}

// The seek targets of one frame rate: each scene's first pass, a pass in its
// fade-in, its hold and its fade-out; the finale's fade-in; lines of the
// credits, and (with `after_wrap`) passes after the list has gone round.
std::map<int64_t, std::string> targets_for(int32_t fps, bool after_wrap) {
  const int64_t horizon = after_wrap ? 480LL * fps : 112LL * fps;
  const std::vector<Pass> passes = passes_until(fps, horizon);
  std::map<int64_t, std::string> targets;
  auto first = [&](auto&& wanted) -> int64_t {
    for (size_t i = 0; i < passes.size(); ++i) {
      if (wanted(passes[i])) return static_cast<int64_t>(i) + 10;
    }
    return -1;
  };
  for (int32_t row = 0; row < kSceneCount; ++row) {
    const std::string name(scene_name(row));
    const int64_t begin = first([&](const Pass& p) { return p.row == row; });
    if (begin < 0) continue;
    targets[begin] = name + " first pass";
    targets[begin + 4] = name + " fade-in or hold";
    const int64_t hold = first([&](const Pass& p) { return p.row == row && p.phase == Phase::hold; });
    if (hold >= 0) targets[hold + fps * 2] = name + " hold";
    const int64_t out = first([&](const Pass& p) { return p.row == row && p.phase == Phase::fade_out; });
    if (out >= 0) targets[out + 5] = name + " fade-out";
  }
  const int64_t finale = first([](const Pass& p) { return p.row == kSceneCount - 1; });
  targets[finale + fps * 2] = "finale fade-in";
  targets[finale + fps * 9 + 7] = "credits, first lines";
  targets[finale + fps * 40 + 3] = "credits, later line";
  if (after_wrap) {
    const int64_t wrap = first([](const Pass& p) { return p.rounds > 0; });
    EXPECT_GT(wrap, 0);
    targets[wrap - 3] = "credits before the wrap";
    targets[wrap + 2] = "credits after the wrap";
    targets[wrap + fps * 5] = "credits, second round";
  }
  return targets;
}

TEST(Seek, FramesEqualAContinuousRunAt30_60And144Fps) {
  for (const auto& [fps, after_wrap] : {std::pair{30, true}, std::pair{60, true}, std::pair{144, false}}) {
    SCOPED_TRACE(fps);
    const std::map<int64_t, std::string> targets = targets_for(fps, after_wrap);

    // The continuous run: every pass drawn and presented.
    std::map<int64_t, std::vector<uint32_t>> expected;
    {
      ShowRun run(fps);
      const int64_t last = targets.rbegin()->first;
      while (run.engine.passes() <= last) {
        const int64_t n = run.engine.passes();
        ASSERT_TRUE(run.step());
        if (targets.count(n)) expected[n] = run.frame();
      }
    }

    SavedStates states(fps);
    // The show a player watches, through its start-up: what prepares the
    // pictures and tables that the filling show reads as well.
    ShowRun watched(fps);
    while (!watched.engine.started_up()) ASSERT_TRUE(watched.step());
    if (fps == 144) {
      // On a thread of its own, as a player fills them ahead, reading the
      // watched show's pictures and tables.
      StateFiller filler(states, Prepared{&watched.show->images, watched.engine.scenes()});
      filler.wait();
      EXPECT_TRUE(filler.done());
    } else if (fps == 30) {
      fill_states(states, nullptr, nullptr, Prepared{&watched.show->images, watched.engine.scenes()});
    } else {
      fill_states(states);
    }
    // Everything up to the end of the credits' first round fits in 64 MB.
    EXPECT_LE(states.size_in_bytes(), size_t{64} << 20);
    ShowRun seeking(fps);
    // Forwards and backwards: the targets from the middle out.
    std::vector<int64_t> order;
    for (const auto& [frame, name] : targets) order.push_back(frame);
    std::rotate(order.begin(), order.begin() + static_cast<long>(order.size() / 2), order.end());
    for (const int64_t frame : order) {
      SCOPED_TRACE(targets.at(frame) + ", frame " + std::to_string(frame));
      ASSERT_TRUE(seek(seeking.engine, seeking.clock, &states, frame));
      ASSERT_EQ(seeking.engine.passes(), frame);
      ASSERT_TRUE(seeking.step());
      EXPECT_TRUE(seeking.frame() == expected.at(frame));
    }
  }
}

// Filled a pass at a time (as the page does in its idle time), the states are
// those of the fill in one go, they reach the end of the credits' first
// round, and each loop begins where a seek to it lands.
TEST(StateFill, KeepsTheWholeFillsStatesAndWhereEachLoopBegins) {
  constexpr int32_t kFps = 60;
  SavedStates whole(kFps);
  fill_states(whole);
  SavedStates by_pass(kFps);
  StateFill fill(by_pass);
  while (fill.advance()) {
  }
  ASSERT_TRUE(fill.done());
  EXPECT_FALSE(fill.advance());
  EXPECT_EQ(by_pass.count(), whole.count());
  EXPECT_EQ(by_pass.size_in_bytes(), whole.size_in_bytes());
  EXPECT_EQ(by_pass.first_pass(), whole.first_pass());

  const std::vector<Pass> passes = passes_until(kFps, 480LL * kFps);
  const auto wrap = std::find_if(passes.begin(), passes.end(), [](const Pass& p) { return p.rounds > 0; });
  ASSERT_NE(wrap, passes.end());
  // The pass after the one that finished the round.
  EXPECT_EQ(fill.last_pass(), (wrap - passes.begin()) + 10 + 1);

  ShowRun seeking(kFps);
  for (int32_t row = kSceneCount - 1; row >= 0; --row) {
    SCOPED_TRACE(scene_name(row));
    ShowRun fresh(kFps);
    ASSERT_TRUE(seek_to_row(fresh.engine, fresh.clock, &whole, row));
    // The loading screen begins with its first pass drawn after start-up's,
    // where the first state is kept; every other loop where a seek to it lands.
    EXPECT_EQ(fill.row_start(row), row == 0 ? by_pass.first_pass() : fresh.engine.passes());
    // A seek to that frame through the states draws the loop's first pass.
    ASSERT_TRUE(seek(seeking.engine, seeking.clock, &by_pass, fill.row_start(row)));
    ASSERT_TRUE(seeking.engine.step());
    EXPECT_EQ(seeking.engine.row(), row);
  }
}

// A state saved in a continuous run and restored into another show goes on
// with the very frames of the first, across the ends of scenes.
TEST(SavedStates, RestoredStateGoesOnWithTheSameFrames) {
  const struct {
    const char* where;
    int64_t frame;
  } cases[] = {
      {"loading, into the title", 560},   {"title, building up", 1000},
      {"title, into bump", 1450},         {"rings, fading out", 2800},
      {"waves, into tunnel", 4400},       {"rotozoom, into the finale", 6000},
      {"finale, lines falling", 6700},
  };
  constexpr int64_t kFollow = 300;
  ShowRun original(60);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    while (original.engine.passes() < c.frame) ASSERT_TRUE(original.step());
    SavedState state;
    ASSERT_TRUE(original.step(&state));
    ASSERT_EQ(state.pass, c.frame);
    // A copy, as a value, into a show that has only started up.
    const SavedState copy = state;
    ShowRun restored(60);
    ASSERT_TRUE(seek(restored.engine, restored.clock, nullptr, 11));
    restored.engine.restore(copy);
    restored.clock.set_presents(copy.pass);
    ASSERT_TRUE(restored.step());
    for (int64_t i = 0; i < kFollow; ++i) {
      ASSERT_TRUE(original.frame() == restored.frame()) << "frame " << c.frame + i;
      ASSERT_TRUE(original.step());
      ASSERT_TRUE(restored.step());
    }
    EXPECT_EQ(original.show->random.state(), restored.show->random.state());
  }
}

}  // namespace
}  // namespace vesk
