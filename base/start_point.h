#pragma once
// Playing the show from a later point: the passes before it run on the
// capture clock, unseen and unheard (a seek), as fast as the machine goes;
// from the point on, the live clock, display and music take over. So the picture from there on is the one a capture shows there,
// and the music plays from where it would be by then, at the volume it
// would have.

#include <cstdint>
#include <functional>

#include "base/clock.h"
#include "base/display.h"
#include "base/music.h"
#include "base/offline_display.h"

namespace vesk {

class Show;

class StartPoint {
 public:
  // Live until told otherwise: every call goes straight to the live parts.
  StartPoint(int32_t fps, Clock& live_clock, Display& live_display, Music& live_music);
  StartPoint(const StartPoint&) = delete;
  StartPoint& operator=(const StartPoint&) = delete;

  // Unseen and unheard from now on, on the capture clock that skip_clock()
  // returns, which whoever runs the passes keeps in step with them. Also
  // again after going live: a player's seek is a start point of its own.
  void skip();
  // Where the music stands at the point, for a seek that restored the show
  // rather than passing the music's start: started in the pass presenting
  // `start_frame` (from the module's beginning), or not at all when it is
  // negative; `volume` the show's latest.
  void place_music(int64_t start_frame, int32_t volume);
  CaptureClock& skip_clock() { return skip_clock_; }
  // Live from the next pass on: opens the live display if the show has opened
  // it and it is not open yet, and hands the live music what it would be
  // doing by now (silence before its start). False when the display cannot be
  // opened.
  bool go_live();

  // Asked at every unseen pass: true ends the show there, as a stop request
  // to the live display would (a signal must not wait for the point).
  void stop_when(std::function<bool()> asked) { stop_asked_ = std::move(asked); }
  // Called by whoever runs the unseen passes, before each.
  void unseen_pass() {
    if (stop_asked_ && stop_asked_()) display_.request_stop();
  }

  // What the show is built on.
  Clock& clock() { return clock_; }
  Display& display() { return display_; }
  Music& music() { return music_; }

  bool live() const { return mode_ != Mode::skipping; }
  // The frame number of the first live present after a start point (all
  // frames count, the unseen ones too), or -1 before it or without one.
  int64_t live_frame() const { return live_frame_; }
  // True when the live display could not be opened at the start point.
  bool open_failed() const { return open_failed_; }

 private:
  class SkipClock final : public Clock {
   public:
    explicit SkipClock(StartPoint& owner) : owner_(owner) {}
    double seconds() override;

   private:
    StartPoint& owner_;
  };

  class SkipDisplay final : public Display {
   public:
    explicit SkipDisplay(StartPoint& owner) : owner_(owner) {}
    int32_t open(const char* name, int32_t width, int32_t height) override;
    int32_t present(const uint32_t* pixels) override;
    void close() override;

   private:
    StartPoint& owner_;
  };

  class SkipMusic final : public Music {
   public:
    explicit SkipMusic(StartPoint& owner) : owner_(owner) {}
    MusicFailure prepare() override;
    void start_from(double seconds) override;
    void stop() override;
    void set_volume(int32_t volume) override;
    void stop_and_free() override;

   private:
    StartPoint& owner_;
  };

  CaptureClock skip_clock_;
  Clock& live_clock_;
  Display& live_display_;
  Music& live_music_;
  SkipClock clock_{*this};
  SkipDisplay display_{*this};
  SkipMusic music_{*this};

  // Straight through without a start point; unseen until it, live after it.
  enum class Mode { passthrough, skipping, live };

  std::function<bool()> stop_asked_;
  Mode mode_ = Mode::passthrough;
  int64_t live_frame_ = -1;
  bool open_failed_ = false;
  double live_origin_ = 0.0;  // the live clock's reading as the point was reached
  double start_seconds_ = 0.0;  // the show time of the point

  // What open was asked for, to be done at the point.
  const char* name_ = "";
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool opened_ = false;
  bool live_open_ = false;  // the live display is open

  // The music as it stands in the unseen part.
  bool music_started_ = false;
  double music_from_ = 0.0;        // where in the module it was started
  int64_t music_start_frame_ = 0;  // in the pass presenting this frame
  int32_t music_volume_ = -1;      // the latest volume set, or -1 for none
  bool live_music_started_ = false;  // the live music has been started and not stopped
};

}  // namespace vesk
