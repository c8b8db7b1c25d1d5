// Music that waits to start until it can play from the point asked for, then
// starts where the clock has got to meanwhile.
#include "base/waiting_music.h"

#include <gtest/gtest.h>

#include "listening_music.h"

namespace vesk {
namespace {

struct Waiting {
  HeldClock clock;
  ListeningMusic music;
  double rendered = 30.0;  // seconds of the song that can play at once
  WaitingMusic waiting{music, clock, [this](double s) { return s <= rendered; }};
};

TEST(WaitingMusic, AStartItCanPlayBeginsAtOnce) {
  Waiting w;
  w.clock.seconds_ = 5.0;
  w.waiting.start_from(12.5);
  EXPECT_TRUE(w.music.playing_);
  EXPECT_DOUBLE_EQ(w.music.from_, 12.5);
  EXPECT_FALSE(w.waiting.waiting());
}

TEST(WaitingMusic, AStartBeyondWhatCanPlayWaitsSilentAndBeginsWhereTheClockHasGot) {
  Waiting w;
  w.waiting.start_from(2.0);
  w.clock.seconds_ = 10.0;
  w.waiting.start_from(90.0);
  // The music of the place before stops.
  EXPECT_FALSE(w.music.playing_);
  EXPECT_TRUE(w.waiting.waiting());
  w.clock.seconds_ = 11.5;
  w.waiting.catch_up();
  EXPECT_FALSE(w.music.playing_);
  EXPECT_DOUBLE_EQ(w.waiting.wanted(), 91.5);
  // Paused, the clock stands, and so does the place wanted.
  w.rendered = 100.0;
  w.waiting.catch_up();
  EXPECT_TRUE(w.music.playing_);
  EXPECT_DOUBLE_EQ(w.music.from_, 91.5);
  EXPECT_FALSE(w.waiting.waiting());
  // Once started, asking again starts nothing more.
  const int32_t starts = w.music.starts_;
  w.clock.seconds_ = 13.0;
  w.waiting.catch_up();
  EXPECT_EQ(w.music.starts_, starts);
}

TEST(WaitingMusic, AStopOrANewStartEndsTheWait) {
  Waiting w;
  w.waiting.start_from(50.0);
  w.waiting.stop();
  w.rendered = 100.0;
  w.waiting.catch_up();
  EXPECT_FALSE(w.music.playing_);
  w.rendered = 30.0;
  w.waiting.start_from(50.0);
  w.waiting.start_from(20.0);
  EXPECT_TRUE(w.music.playing_);
  EXPECT_DOUBLE_EQ(w.music.from_, 20.0);
  w.rendered = 100.0;
  w.clock.seconds_ = 4.0;
  w.waiting.catch_up();
  EXPECT_DOUBLE_EQ(w.music.from_, 20.0);
  w.waiting.set_volume(40);
  EXPECT_EQ(w.music.volume_, 40);
}

}  // namespace
}  // namespace vesk
