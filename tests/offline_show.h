#pragma once
// A show on offline parts, driven frame by frame on the capture clock, for tests.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/music.h"
#include "base/offline_display.h"
#include "base/show.h"

namespace vesk::testing {

// Hands every presented frame to a callback.
class TestDisplay final : public OfflineDisplay {
 public:
  using OfflineDisplay::OfflineDisplay;
  std::function<void(int64_t, const uint32_t*)> frame_callback;
  int32_t opens = 0;
  int32_t closes = 0;

  int32_t open(const char* name, int32_t width, int32_t height) override {
    ++opens;
    return OfflineDisplay::open(name, width, height);
  }
  void close() override {
    ++closes;
    OfflineDisplay::close();
  }

 protected:
  void on_frame(int64_t n, const uint32_t* pixels) override {
    if (frame_callback) frame_callback(n, pixels);
  }
};

// Records what the show asks of the music, with the frame it was asked in
// (the number of presents made so far).
class RecordingMusic final : public Music {
 public:
  explicit RecordingMusic(const CaptureClock& clock) : clock_(clock) {}
  MusicFailure failure = MusicFailure::none;
  std::vector<std::string> calls;
  int64_t start_frame = -1;
  double start_seconds = -1.0;
  std::vector<std::pair<int64_t, int32_t>> volumes;

  MusicFailure prepare() override {
    calls.push_back("prepare");
    return failure;
  }
  void start_from(double seconds) override {
    calls.push_back("start");
    start_frame = clock_.presents();
    start_seconds = seconds;
  }
  void stop() override { calls.push_back("stop"); }
  void set_volume(int32_t volume) override { volumes.emplace_back(clock_.presents(), volume); }
  void stop_and_free() override { calls.push_back("stop_and_free"); }

 private:
  const CaptureClock& clock_;
};

class RecordingDialogs final : public Dialogs {
 public:
  std::vector<std::string> messages;
  void error(const char* caption, const char* message) override {
    messages.push_back(std::string(caption) + "|" + message);
  }
};

// Everything a show needs, offline, at `fps` frames per second; keys arrive
// during the presents of the frames given; the run ends after `last_frame`
// (or when the show ends, for -1).
struct OfflineShow {
  explicit OfflineShow(std::vector<ScheduledKey> keys = {}, int64_t last_frame = -1,
                       int32_t fps = 60)
      : clock(fps), display(clock, std::move(keys), last_frame), music(clock),
        show(std::make_unique<Show>(Platform{display, clock, music, dialogs})) {}

  CaptureClock clock;
  TestDisplay display;
  RecordingMusic music;
  RecordingDialogs dialogs;
  std::unique_ptr<Show> show;
};

}  // namespace vesk::testing
