// ffmpeg on Linux: started with posix_spawn, the picture on its descriptor 3
// and the sound on 4, non-blocking pipes written as each becomes ready.
#include "capture/encoder_pipes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "capture/capture_display.h"

extern char** environ;

namespace vesk {

namespace {

// The encoder reads the picture from descriptor 3 and the sound from 4.
constexpr int kVideoInput = 3;
constexpr int kSoundInput = 4;

[[noreturn]] void fail(const std::string& what) {
  throw CaptureError(what + ": " + std::strerror(errno));
}

// A descriptor moved out of the way of 0..4, closed when a program starts.
int high_descriptor(int fd) {
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  const int saved = errno;
  close(fd);
  errno = saved;
  return moved;
}

struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe make_pipe() {
  int fds[2];
  if (pipe(fds) != 0) fail("cannot make a pipe for ffmpeg");
  Pipe p{high_descriptor(fds[0]), high_descriptor(fds[1])};
  if (p.read < 0 || p.write < 0) fail("cannot make a pipe for ffmpeg");
  // The writer never waits on the encoder for one stream while it starves
  // for the other: both are written as they become ready.
  fcntl(p.write, F_SETFL, fcntl(p.write, F_GETFL) | O_NONBLOCK);
#ifdef F_SETPIPE_SZ
  // A whole frame in the pipe at once, where the system allows it.
  fcntl(p.write, F_SETPIPE_SZ, 1 << 20);
#endif
  return p;
}

std::string exit_text(int status) {
  if (WIFEXITED(status)) return "status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "stopped";
}

void close_descriptor(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

class DescriptorPipes final : public EncoderPipes {
 public:
  ~DescriptorPipes() override {
    close_streams(false);
    close_descriptor(message_fd_);
  }

  void start(const EncoderSettings& settings, const std::filesystem::path& file) {
    const bool picture = settings.width > 0;
    // A write to an encoder that has gone away must fail, not end the program.
    signal(SIGPIPE, SIG_IGN);

    Pipe video;
    if (picture) video = make_pipe();
    video_fd_ = video.write;
    Pipe audio;
    if (settings.sound) audio = make_pipe();
    sound_fd_ = audio.write;
    int messages[2];
    if (pipe2(messages, O_CLOEXEC) != 0) fail("cannot make a pipe for ffmpeg");
    fcntl(messages[0], F_SETFL, fcntl(messages[0], F_GETFL) | O_NONBLOCK);
    message_fd_ = messages[0];

    EncoderStreams streams;
    streams.picture = "pipe:" + std::to_string(kVideoInput);
    streams.sound = "pipe:" + std::to_string(kSoundInput);
    streams.file = file;
    const std::vector<std::string> arguments = encoder_arguments(settings, streams);
    std::vector<char*> argv;
    for (const std::string& s : arguments) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, messages[1], 2);
    if (picture) posix_spawn_file_actions_adddup2(&actions, video.read, kVideoInput);
    if (settings.sound) posix_spawn_file_actions_adddup2(&actions, audio.read, kSoundInput);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    // A group of its own: Ctrl-C at the terminal reaches the show, which ends
    // the capture and lets the encoder close the file, not the encoder itself.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETPGROUP);
    // No shell: every argument, the path included, reaches ffmpeg as it is.
    const int spawned = posix_spawnp(&pid_, "ffmpeg", &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    if (picture) close(video.read);
    if (settings.sound) close(audio.read);
    close(messages[1]);
    if (spawned != 0) {
      pid_ = -1;
      throw CaptureError(std::string("cannot start ffmpeg (") + std::strerror(spawned) +
                         "); a video capture needs it installed (Debian package ffmpeg)");
    }
  }

  Taken exchange(const uint8_t* picture, size_t picture_size, const uint8_t* sound,
                 size_t sound_size) override {
    Taken taken;
    pollfd fds[3];
    nfds_t count = 0;
    int video_at = -1, sound_at = -1;
    if (picture_size > 0) {
      video_at = static_cast<int>(count);
      fds[count++] = {video_fd_, POLLOUT, 0};
    }
    if (sound_size > 0 && sound_fd_ >= 0) {
      sound_at = static_cast<int>(count);
      fds[count++] = {sound_fd_, POLLOUT, 0};
    }
    // What the encoder says wakes the wait too, to be read at once.
    if (message_fd_ >= 0) fds[count++] = {message_fd_, POLLIN, 0};
    const int ready = poll(fds, count, 100);
    if (ready < 0 && errno != EINTR) throw Broken{"cannot feed ffmpeg", std::strerror(errno)};
    if (ready > 0) {
      if (sound_at >= 0 && fds[sound_at].revents != 0) {
        taken.sound = put(sound_fd_, sound, sound_size, "ffmpeg stopped taking the sound");
      }
      if (video_at >= 0 && fds[video_at].revents != 0) {
        taken.picture = put(video_fd_, picture, picture_size, "ffmpeg stopped taking the picture");
      }
    }
    taken.idle = ready == 0;
    return taken;
  }

  // What stands in the pipes stays there for the encoder to read.
  void close_streams(bool) override {
    close_descriptor(video_fd_);
    close_descriptor(sound_fd_);
  }

  long read_messages(char* buffer, size_t size) override {
    while (message_fd_ >= 0) {
      const ssize_t n = read(message_fd_, buffer, size);
      if (n > 0) return static_cast<long>(n);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return 0;
      close_descriptor(message_fd_);
    }
    return -1;
  }

  void wait(int ms) override {
    if (message_fd_ < 0) {
      poll(nullptr, 0, ms);
      return;
    }
    pollfd fd = {message_fd_, POLLIN, 0};
    poll(&fd, 1, ms);
  }

  std::optional<Exit> reap() override {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    pid_ = -1;
    return Exit{WIFEXITED(status) && WEXITSTATUS(status) == 0, exit_text(status)};
  }

  bool running() const override { return pid_ > 0; }

  void kill() override {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  // Writes what the pipe takes now of `size` bytes.
  static size_t put(int fd, const uint8_t* data, size_t size, const char* broken) {
    const ssize_t n = ::write(fd, data, size);
    if (n > 0) return static_cast<size_t>(n);
    if (n < 0 && errno != EAGAIN && errno != EINTR) throw Broken{broken, std::strerror(errno)};
    return 0;
  }

  pid_t pid_ = -1;
  int video_fd_ = -1;
  int sound_fd_ = -1;
  int message_fd_ = -1;
};

}  // namespace

std::unique_ptr<EncoderPipes> start_encoder(const EncoderSettings& settings,
                                            const std::filesystem::path& file) {
  auto pipes = std::make_unique<DescriptorPipes>();
  pipes->start(settings, file);
  return pipes;
}

}  // namespace vesk
