#pragma once
// What the video outputs of every platform share: the settings of a capture
// into one video (or sound) file, the command line ffmpeg is started with,
// and the file's life: made under a name of its own, put in place when whole.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture_display.h"

namespace vesk {

struct EncoderSettings {
  std::filesystem::path path;
  // The picture as the show hands it over; 0 x 0: a sound file, no picture.
  int32_t width = 0;
  int32_t height = 0;
  int32_t scale = 1;  // pixels repeated, for VideoSize::scaled
  int32_t fps = 60;
  bool sound = true;
  VideoSize video_size = VideoSize::scaled;
  Quality quality = Quality::web;
  // Seconds the encoder may take nothing, or take to finish, before it is
  // given up.
  double timeout = 30.0;
};

// Where ffmpeg reads the picture and the sound, and the file it writes
// (empty: the settings' path).
struct EncoderStreams {
  std::string picture = "pipe:3";
  std::string sound = "pipe:4";
  std::filesystem::path file;
};

// The arguments ffmpeg is started with, program name first.
std::vector<std::string> encoder_arguments(const EncoderSettings& settings,
                                           const EncoderStreams& streams = {});

// The platform's video output: ffmpeg started and fed beside the show.
// Throws CaptureError when it cannot be started.
std::unique_ptr<CaptureOutput> make_video_output(const EncoderSettings& settings);

// A video made under "NAME.part" until it is whole, so that a failed capture
// never leaves a broken file, nor spoils an earlier one, at the name asked
// for. A path that is there and no plain file (a device, a pipe) is written
// as it is.
class UnfinishedVideo {
 public:
  explicit UnfinishedVideo(const std::filesystem::path& path);

  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& writing() const { return writing_; }
  // Renames the whole file into place; what went wrong, or empty.
  std::string put_in_place();
  // Removes the file being made, unless it has been put in place.
  bool remove();
  // What a message about a failed capture adds on the file.
  std::string abandon_note() const;

 private:
  std::filesystem::path path_;     // where the video goes
  std::filesystem::path writing_;  // where ffmpeg writes it until it is whole
  bool replacing_ = false;         // an earlier file is at path_
  std::atomic<bool> in_place_ = false;
};

}  // namespace vesk
