#pragma once
// The user's volume over the show's own: whatever the show sets (its fades,
// the finale's fading music) is multiplied by the user's choice on its way to
// the music.

#include <algorithm>
#include <cstdint>

#include "base/music.h"
#include "base/numeric.h"

namespace vesk {

class UserVolume final : public Music {
 public:
  explicit UserVolume(Music& music) : music_(music) {}

  MusicFailure prepare() override { return music_.prepare(); }
  void start_from(double seconds) override { music_.start_from(seconds); }
  void stop() override { music_.stop(); }
  void set_volume(int32_t volume) override {
    show_volume_ = volume;
    apply();
  }
  void stop_and_free() override { music_.stop_and_free(); }

  // 0..100; a change of volume also ends a mute.
  void set_user_volume(int32_t volume) {
    user_volume_ = std::clamp(volume, 0, 100);
    muted_ = false;
    apply();
  }
  void set_muted(bool muted) {
    muted_ = muted;
    apply();
  }
  int32_t user_volume() const { return user_volume_; }
  bool muted() const { return muted_; }
  // What the music is playing at now.
  int32_t volume() const { return muted_ ? 0 : nearest(show_volume_ * user_volume_ / 100.0); }

 private:
  void apply() { music_.set_volume(volume()); }

  Music& music_;
  int32_t show_volume_ = 100;
  int32_t user_volume_ = 100;
  bool muted_ = false;
};

}  // namespace vesk
