#pragma once
// The show rendered offline into numbered PNG files, frame by frame on the
// capture clock.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/offline_display.h"

namespace vesk {

// A capture that cannot write its output.
struct CaptureError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct CaptureSettings {
  std::filesystem::path folder;
  int32_t scale = 1;
  int64_t first_frame = 0;  // frames first..last are written
  int64_t last_frame = -1;  // < 0: no last frame
  int64_t end_frame = -1;   // the run ends after this frame; < 0: when the show ends
  std::vector<ScheduledKey> keys;
};

// Writes 640 * scale x 480 * scale 8-bit RGB, the picture scaled up by pixel
// repetition.
void write_png(const std::filesystem::path& path, const uint32_t* pixels, int32_t width,
               int32_t height, int32_t scale, std::vector<uint8_t>& row_buffer);

class CaptureDisplay final : public OfflineDisplay {
 public:
  // Creates the folder; throws CaptureError when it cannot.
  CaptureDisplay(CaptureClock& clock, CaptureSettings settings);
  ~CaptureDisplay() override;

  int64_t frames_written() const { return written_; }

 protected:
  void on_frame(int64_t n, const uint32_t* pixels) override;

 private:
  void report(int64_t n, bool last);

  CaptureClock& clock_;
  CaptureSettings settings_;
  std::vector<uint8_t> row_buffer_;
  int64_t written_ = 0;
  bool terminal_ = false;
  double started_ = 0.0;
  double last_report_ = -1.0;
};

}  // namespace vesk
