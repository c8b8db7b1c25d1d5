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

// One stretch of frames to write: first..last, both written.
struct FrameRange {
  int64_t first = 0;
  int64_t last = 0;
};

// The frame of a video: the capture's own size (640 x 480 times the scale),
// or a frame for video sites that the picture is centred in.
enum class VideoSize { scaled, hd1080, qhd1440, uhd2160 };
// How a video is encoded: as today's small files, for uploading to a site
// that encodes again, or losslessly for keeping.
enum class Quality { web, high, lossless };

struct FrameSize {
  int32_t width = 0;
  int32_t height = 0;
};
// 1920 x 1080, 2560 x 1440, 3840 x 2160; {0, 0} for VideoSize::scaled.
FrameSize video_frame(VideoSize size);
// The largest even whole number by which a width x height picture fits in
// the frame: even, so that 4:2:0 chroma never mixes two source pixels.
int32_t even_fit_scale(FrameSize frame, int32_t width, int32_t height);

struct CaptureSettings {
  std::filesystem::path path;  // a folder, a video or a sound file (see is_video_path)
  int32_t scale = 1;
  int64_t first_frame = 0;  // frames first..last are written
  int64_t last_frame = -1;  // < 0: no last frame
  // Besides first..last, only the frames of these ranges (in order) are
  // written; empty: every frame.
  std::vector<FrameRange> ranges;
  int64_t end_frame = -1;   // the run ends after this frame; < 0: when the show ends
  // The run ends after this many frames written from the start point on
  // (write_from_when); < 0: no such end.
  int64_t length = -1;
  VideoSize video_size = VideoSize::scaled;
  Quality quality = Quality::web;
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

// ".mp4" for "a/Show.MP4".
std::string lower_extension(const std::filesystem::path& path);
// Paths ending in .mp4, .mkv, .webm or .mov (in any case) are videos, unless
// they name a folder that exists.
bool is_video_path(const std::filesystem::path& path);
// Paths ending in .wav or .flac (in any case) get the sound track alone,
// unless they name a folder that exists.
bool is_sound_path(const std::filesystem::path& path);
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
  // The frames written, as "12-14" or "850, 3300, 5700-5710".
  std::string written_text() const;
  // The frame where writing began (the start point), or -1 before it.
  int64_t start_frame() const { return start_frame_; }
  // Clears the progress line and prints one line that ends the capture's
  // report: "<text> (<frames>, <show time>, <rate>)".
  void print_summary(const std::string& text);
  // Takes the progress line off the terminal, before another message.
  void end_progress_line();

 protected:
  void on_frame(int64_t n, const uint32_t* pixels) override;

 private:
  void report(int64_t n);
  // Whether frame n lies in the frames asked for (the start point aside).
  bool wanted(int64_t n);

  CaptureClock& clock_;
  CaptureSettings settings_;
  std::unique_ptr<CaptureOutput> output_;
  std::vector<int16_t> sound_;
  int64_t next_frame_ = 0;  // the frame that follows the last one handed over
  int64_t written_ = 0;
  int64_t first_written_ = -1;
  int64_t last_written_ = -1;
  std::vector<FrameRange> written_ranges_;
  size_t next_range_ = 0;  // the first of settings_.ranges not yet passed
  std::function<bool()> reached_;
  bool at_start_ = true;  // past the start point, or without one
  int64_t start_frame_ = -1;
  int64_t length_end_ = -1;  // where a length from the start point ends the run
  bool terminal_ = false;
  bool progress_shown_ = false;
  double started_ = 0.0;
  double last_report_ = -1.0;
  int64_t expected_end_ = -1;
};

}  // namespace vesk
