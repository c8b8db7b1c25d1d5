#pragma once
// The show rendered offline on the capture clock: numbered PNG files and the
// music as music.wav in a folder, or one video through ffmpeg.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/offline_display.h"
#include "capture/sound_track.h"

namespace vesk {

// A capture that cannot write its output.
struct CaptureError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct CaptureSettings {
  std::filesystem::path path;  // a folder, or a video file (see is_video_path)
  int32_t scale = 1;
  int64_t first_frame = 0;  // frames first..last are written
  int64_t last_frame = -1;  // < 0: no last frame
  int64_t end_frame = -1;   // the run ends after this frame; < 0: when the show ends
  std::vector<ScheduledKey> keys;
  SoundTrack* sound = nullptr;  // null: a capture without sound
};

// Paths ending in .mp4, .mkv, .webm or .mov (in any case) are videos.
bool is_video_path(const std::filesystem::path& path);

// Writes 640 * scale x 480 * scale 8-bit RGB, the picture scaled up by pixel
// repetition.
void write_png(const std::filesystem::path& path, const uint32_t* pixels, int32_t width,
               int32_t height, int32_t scale, std::vector<uint8_t>& row_buffer);

// Where the frames and their sound go.
class CaptureOutput {
 public:
  virtual ~CaptureOutput() = default;
  // Frame n and the sound that plays while it is shown.
  virtual void write(int64_t n, const uint32_t* pixels, int32_t width, int32_t height,
                     const std::vector<int16_t>& sound) = 0;
  // Completes the output; throws CaptureError when that fails.
  virtual void finish() = 0;
};

class CaptureDisplay final : public OfflineDisplay {
 public:
  // Creates the folder or starts the encoder; throws CaptureError when it cannot.
  CaptureDisplay(CaptureClock& clock, CaptureSettings settings);
  ~CaptureDisplay() override;

  // Completes the files after the run; throws CaptureError when that fails.
  void finish();
  // Writes nothing before the first frame for which `reached` holds (asked in
  // the present of each frame until it does); the frames keep their numbers.
  void write_from_when(std::function<bool()> reached) {
    reached_ = std::move(reached);
    at_start_ = false;
  }
  int64_t frames_written() const { return written_; }

 protected:
  void on_frame(int64_t n, const uint32_t* pixels) override;

 private:
  void report(int64_t n, bool last);

  CaptureClock& clock_;
  CaptureSettings settings_;
  std::unique_ptr<CaptureOutput> output_;
  std::vector<int16_t> sound_;
  int64_t written_ = 0;
  std::function<bool()> reached_;
  bool at_start_ = true;  // past the start point, or without one
  bool terminal_ = false;
  double started_ = 0.0;
  double last_report_ = -1.0;
};

}  // namespace vesk
