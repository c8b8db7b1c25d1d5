#pragma once
// The music on a sound device: a thread of its own renders the song onto a
// tape once, as soon as the music is prepared; SDL's audio thread plays from
// the tape, so that the music can start at any point at once and exactly.
// The show and the audio thread share only the volume and where to play from.

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>

#include "base/music.h"
#include "openmpt/module_player.h"
#include "openmpt/song_tape.h"

namespace vesk {

class DeviceMusic final : public Music {
 public:
  // `module` must outlive this object; `oldest_version` is the oldest
  // libopenmpt accepted.
  explicit DeviceMusic(std::span<const uint8_t> module,
                       uint32_t oldest_version = kOldestLibopenmpt)
      : module_(module), oldest_version_(oldest_version) {}
  ~DeviceMusic() override { stop_and_free(); }

  MusicFailure prepare() override;
  // Plays from that point on at once; also while playing or paused. Until the
  // tape has reached the point (a second or so after prepare at most), the
  // device plays silence there and keeps time.
  void start_from(double seconds) override;
  void stop() override;
  void set_volume(int32_t volume) override;
  void stop_and_free() override;

  // Holds the music where it is, or lets it go on; before the music starts
  // and after it stops there is nothing to hold.
  void set_paused(bool paused);

  // Until release_tape(), the tape is rendered only this far ahead of where
  // the music plays (or would play: from its start until it starts), and the
  // engine waits there: for work that wants the processor and the memory
  // first. Asked before prepare().
  void hold_tape(double seconds_ahead);
  // The tape is rendered to its end from now on. Any thread.
  void release_tape();
  // Whether the tape waits at its hold, as far ahead as it goes.
  bool tape_held() const { return waiting_.load(std::memory_order_acquire); }
  // Frames the tape is rendered by at a time, between looks at the hold.
  static constexpr int64_t kFillFrames = 64 * SongTape::kBlock;

  // True once every point of the music can be played at once.
  bool tape_complete() const { return tape_.complete(); }
  const SongTape& tape() const { return tape_; }

 private:
  static void fill(void* self, Uint8* stream, int length);
  // On the filling thread: renders the tape, held or to its end.
  void fill_tape();

  std::span<const uint8_t> module_;
  uint32_t oldest_version_;
  SongTape tape_;
  std::thread filler_;
  std::atomic<bool> stop_filling_{false};
  // While held: how far ahead of the music the tape goes, woken to go on when
  // the music is put somewhere else, released or stopped.
  std::mutex hold_mutex_;
  std::condition_variable hold_changed_;
  int64_t held_ahead_ = 0;  // frames; 0 once released
  std::atomic<bool> waiting_{false};
  // The next frame of the song to play; the audio thread's, read by the filler.
  std::atomic<int64_t> position_{0};
  bool audio_ = false;
  SDL_AudioDeviceID device_ = 0;
  bool started_ = false;
  bool paused_ = false;
  std::atomic<int32_t> volume_{100};
};

}  // namespace vesk
