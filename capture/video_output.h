#pragma once
// A capture into one video: frames and sound piped to ffmpeg, started
// without a shell so that the path is taken exactly as given.

#include <sys/types.h>

#include <filesystem>
#include <vector>

#include "capture/capture_display.h"

namespace vesk {

class VideoOutput final : public CaptureOutput {
 public:
  // Starts ffmpeg for a width x height picture shown `scale` times larger;
  // throws CaptureError when it cannot be started.
  VideoOutput(const std::filesystem::path& path, int32_t width, int32_t height, int32_t scale,
              int32_t fps, bool sound);
  ~VideoOutput() override;

  void write(int64_t n, const uint32_t* pixels, int32_t width, int32_t height,
             const std::vector<int16_t>& sound) override;
  void finish() override;

 private:
  void send_video(const uint8_t* data, size_t size);
  bool send_some_sound();
  void close_pipes();
  int wait_for_encoder();

  std::filesystem::path path_;
  int32_t width_;
  int32_t height_;
  pid_t pid_ = -1;
  int video_fd_ = -1;
  int sound_fd_ = -1;
  std::vector<uint8_t> sound_pending_;
  size_t sound_sent_ = 0;
  bool finished_ = false;
};

// The arguments ffmpeg is started with, program name first.
std::vector<std::string> encoder_arguments(const std::filesystem::path& path, int32_t width,
                                           int32_t height, int32_t scale, int32_t fps,
                                           bool sound);

}  // namespace vesk
