#pragma once
// A capture into one video (or into a FLAC file, the sound track alone):
// frames and sound piped to ffmpeg, started without a shell so that the path
// is taken exactly as given. A writer thread feeds ffmpeg while the show
// computes the next frames, and watches it: an encoder that ends early or
// takes nothing for too long ends the capture with its last error line
// instead of hanging it. The same on every platform; how the encoder is
// started and its pipes written is the platform's (encoder_pipes.h).

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_display.h"
#include "capture/encoder_arguments.h"
#include "capture/encoder_pipes.h"
#include "capture/frame_slots.h"

namespace vesk {

class VideoOutput final : public CaptureOutput {
 public:
  // Starts the encoder through `start`; throws CaptureError when it cannot
  // be started.
  explicit VideoOutput(const EncoderSettings& settings, const EncoderStart& start = start_encoder);
  ~VideoOutput() override;

  void write(int64_t n, const uint32_t* pixels, int32_t width, int32_t height,
             const std::vector<int16_t>& sound) override;
  void finish() override;
  void discard() override;
  std::string abandon() override;

 private:
  struct Failure {
    std::string message;
  };

  void feed();
  void send(const uint8_t* picture, size_t size);
  // Closes the pipes and sees the encoder end: given the timeout to end by
  // itself, or killed at once.
  void close_encoder(bool kill_now);
  void watch(int timeout_ms);
  void read_messages();
  [[noreturn]] void fail_now(const EncoderPipes::Broken& broken);
  void fail_if_ended();
  std::string encoder_said() const;
  void stop_writer();

  std::filesystem::path path_;  // where the video goes
  UnfinishedVideo file_;
  int32_t width_;
  int32_t height_;
  double timeout_;
  bool sound_;
  std::unique_ptr<EncoderPipes> pipes_;
  std::string message_line_;  // what ffmpeg is saying now
  std::string last_message_;  // its last complete line
  std::vector<uint8_t> sound_pending_;
  size_t sound_sent_ = 0;
  double last_progress_ = 0.0;  // when the encoder last took or said something
  FrameSlots slots_;
  std::thread writer_;
  mutable std::mutex failure_mutex_;
  std::string failure_;
  bool finished_ = false;
};

}  // namespace vesk
