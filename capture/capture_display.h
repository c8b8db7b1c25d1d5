#pragma once
// The show rendered offline on the capture clock: numbered PNG files and the
// music as music.wav in a folder, or one video through ffmpeg.

#include <atomic>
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

// Thrown out of present() when a stop signal has arrived: the frame being
// made was the last one handed over.
struct CaptureInterrupted {
  int signal = 0;
  int64_t frame = 0;
};

struct CaptureSettings {
  std::filesystem::path path;  // a folder, or a video file (see is_video_path)
  int32_t scale = 1;
  int64_t first_frame = 0;  // frames first..last are written
  int64_t last_frame = -1;  // < 0: no last frame
  int64_t end_frame = -1;   // the run ends after this frame; < 0: when the show ends
  std::vector<ScheduledKey> keys;
  SoundTrack* sound = nullptr;  // null: a capture without sound
  // A signal number set from outside (by a signal handler): the capture ends
  // at the frame being made.
  const std::atomic<int>* stop_signal = nullptr;
  // The frame the run is expected to end after, given the frame just made,
  // for the progress line; < 0 when unknown. Used when end_frame < 0.
  std::function<int64_t(int64_t)> expected_end;
  // The files of an earlier capture at the path: they are removed as the
  // first file of this one takes its place, and stay if none ever does.
  std::vector<std::filesystem::path> replace;
  // Seconds that ffmpeg may take nothing (or take to finish) before the
  // capture gives up on it.
  double encoder_timeout = 30.0;
};

// Paths ending in .mp4, .mkv, .webm or .mov (in any case) are videos, unless
// they name a folder that exists.
bool is_video_path(const std::filesystem::path& path);
// "frame-00012.png": a frame's file in a folder capture.
bool is_frame_file_name(const std::string& name);
// What an earlier capture left at this path: the frames and music.wav of a
// folder (nothing else in it counts), or a video path's existing file.
std::vector<std::filesystem::path> earlier_capture(const std::filesystem::path& path);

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
  // Ends the output without completing it and removes what it made.
  virtual void discard() = 0;
  // Ends an output that failed, leaving only whole files: frames written
  // whole and the sound so far (with its true size) stay, anything cut short
  // goes. Returns a note for the failure's message, "" or "; ...".
  virtual std::string abandon() = 0;
};

class CaptureDisplay final : public OfflineDisplay {
 public:
  // Creates the folder or starts the encoder; throws CaptureError when it cannot.
  CaptureDisplay(CaptureClock& clock, CaptureSettings settings);
  ~CaptureDisplay() override;

  // Completes the files after the run; throws CaptureError when that fails.
  void finish();
  // Removes what the capture made: for a run that wrote no frame.
  void discard();
  // After a failure: leaves only whole files; a note for the message.
  std::string abandon();
  // Writes nothing before the first frame for which `reached` holds (asked in
  // the present of each frame until it does); the frames keep their numbers.
  void write_from_when(std::function<bool()> reached) {
    reached_ = std::move(reached);
    at_start_ = false;
  }
  int64_t frames_written() const { return written_; }
  int64_t first_written() const { return first_written_; }
  int64_t last_written() const { return last_written_; }
  // Clears the progress line and prints one line that ends the capture's
  // report: "<text> (<frames>, <show time>, <rate>)".
  void print_summary(const std::string& text);
  // Takes the progress line off the terminal, before another message.
  void end_progress_line();

 protected:
  void on_frame(int64_t n, const uint32_t* pixels) override;

 private:
  void report(int64_t n);

  CaptureClock& clock_;
  CaptureSettings settings_;
  std::unique_ptr<CaptureOutput> output_;
  std::vector<int16_t> sound_;
  int64_t written_ = 0;
  int64_t first_written_ = -1;
  int64_t last_written_ = -1;
  std::function<bool()> reached_;
  bool at_start_ = true;  // past the start point, or without one
  bool terminal_ = false;
  bool progress_shown_ = false;
  double started_ = 0.0;
  double last_report_ = -1.0;
  int64_t expected_end_ = -1;
};

}  // namespace vesk
