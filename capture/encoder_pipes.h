#pragma once
// The encoder as one platform starts it: its process, the two pipes that
// carry the picture and the sound into it, and the one it speaks through.
// The video output (video_output.h) feeds it, watches it and gives up on it
// the same way everywhere; only these few steps differ. Realised once per
// platform: encoder_pipes.cpp (descriptors pipe:3 and pipe:4) and
// win32/encoder_pipes.cpp (named pipes).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/encoder_arguments.h"

namespace vesk {

class EncoderPipes {
 public:
  // A stream the encoder no longer takes: what was being done, and the
  // system's reason.
  struct Broken {
    std::string what;
    std::string reason;
  };
  // How the encoder ended: clean is status 0; `how` says it for a message
  // ("status 1", "killed by signal 9").
  struct Exit {
    bool clean = false;
    std::string how;
  };
  // What one exchange moved; idle when the encoder took nothing for a while.
  struct Taken {
    size_t picture = 0;
    size_t sound = 0;
    bool idle = false;
  };

  virtual ~EncoderPipes() = default;

  // Writes what the encoder takes now of the picture's and the sound's bytes
  // (either may be empty), or waits up to 100 ms for it to take something.
  // Bytes count as taken once they are in the pipe; those of a write still
  // under way are counted by a later exchange. Throws Broken.
  virtual Taken exchange(const uint8_t* picture, size_t picture_size, const uint8_t* sound,
                         size_t sound_size) = 0;
  // Ends both streams. At the end of the capture (`complete`) the encoder
  // reads what is in them first; otherwise what is under way is dropped.
  virtual void close_streams(bool complete) = 0;
  // What the encoder has said, up to `size` bytes: how many, 0 while it says
  // nothing, -1 once it can say nothing more.
  virtual long read_messages(char* buffer, size_t size) = 0;
  // Waits up to `ms` milliseconds for the encoder to say something or end.
  virtual void wait(int ms) = 0;
  // How the encoder ended, once it has (told once); nothing while it runs.
  virtual std::optional<Exit> reap() = 0;
  // Whether it is there to reap.
  virtual bool running() const = 0;
  // Ends it at once and reaps it.
  virtual void kill() = 0;
};

// Starts the platform's encoder on `settings`, writing `file`; throws
// CaptureError when it cannot be started.
std::unique_ptr<EncoderPipes> start_encoder(const EncoderSettings& settings,
                                            const std::filesystem::path& file);

using EncoderStart = std::function<std::unique_ptr<EncoderPipes>(
    const EncoderSettings& settings, const std::filesystem::path& file)>;

}  // namespace vesk
