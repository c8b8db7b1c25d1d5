#include "capture/video_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

#include "capture/sound_track.h"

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

double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string exit_text(int status) {
  if (WIFEXITED(status)) return "status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "stopped";
}

}  // namespace

std::unique_ptr<CaptureOutput> make_video_output(const EncoderSettings& settings) {
  return std::make_unique<VideoOutput>(settings);
}

VideoOutput::VideoOutput(const EncoderSettings& settings)
    : path_(settings.path), file_(settings.path), width_(settings.width), height_(settings.height),
      timeout_(settings.timeout),
      slots_(3, static_cast<size_t>(settings.width) * static_cast<size_t>(settings.height),
             static_cast<size_t>(2 * (kMusicRate / settings.fps + 1))) {
  const std::filesystem::path& path = settings.path;
  const bool sound = settings.sound;
  const bool picture = settings.width > 0;
  const std::filesystem::path folder = path.parent_path();
  if (!folder.empty() && !std::filesystem::is_directory(folder)) {
    throw CaptureError("cannot write " + path.string() + ": no folder " + folder.string());
  }
  // The video is made beside its place and renamed into it once ffmpeg has
  // finished it without a word of complaint: a file under the name asked for
  // is always whole, and an earlier one stays until then.
  // A write to an encoder that has gone away must fail, not end the program.
  signal(SIGPIPE, SIG_IGN);

  Pipe video;
  if (picture) video = make_pipe();
  Pipe audio;
  if (sound) audio = make_pipe();
  int messages[2];
  if (pipe2(messages, O_CLOEXEC) != 0) fail("cannot make a pipe for ffmpeg");
  fcntl(messages[0], F_SETFL, fcntl(messages[0], F_GETFL) | O_NONBLOCK);

  EncoderStreams streams;
  streams.picture = "pipe:" + std::to_string(kVideoInput);
  streams.sound = "pipe:" + std::to_string(kSoundInput);
  streams.file = file_.writing();
  const std::vector<std::string> arguments = encoder_arguments(settings, streams);
  std::vector<char*> argv;
  for (const std::string& s : arguments) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, messages[1], 2);
  if (picture) posix_spawn_file_actions_adddup2(&actions, video.read, kVideoInput);
  if (sound) posix_spawn_file_actions_adddup2(&actions, audio.read, kSoundInput);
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
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  // No shell: every argument, the path included, reaches ffmpeg as it is.
  const int spawned = posix_spawnp(&pid_, "ffmpeg", &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);

  if (picture) close(video.read);
  if (sound) close(audio.read);
  close(messages[1]);
  video_fd_ = video.write;
  sound_fd_ = audio.write;
  message_fd_ = messages[0];
  if (spawned != 0) {
    pid_ = -1;
    close_encoder(true);
    throw CaptureError(std::string("cannot start ffmpeg (") + std::strerror(spawned) +
                       "); a video capture needs it installed (Debian package ffmpeg)");
  }
  last_progress_ = now_seconds();
  writer_ = std::thread([this] { feed(); });
}

VideoOutput::~VideoOutput() {
  slots_.abort();
  stop_writer();
  close_encoder(false);
  file_.remove();
}

void VideoOutput::stop_writer() {
  if (writer_.joinable()) writer_.join();
}

void VideoOutput::write(int64_t, const uint32_t* pixels, int32_t width, int32_t height,
                        const std::vector<int16_t>& sound) {
  // A sound file takes no picture.
  if (width_ > 0 && (width != width_ || height != height_)) {
    throw CaptureError("the picture changed its size");
  }
  FrameSlots::Slot* slot = slots_.acquire();
  if (slot == nullptr) {
    std::lock_guard lock(failure_mutex_);
    throw CaptureError(failure_.empty() ? "the capture was stopped" : failure_);
  }
  std::copy(pixels, pixels + slot->pixels.size(), slot->pixels.begin());
  slot->sound.assign(sound.begin(), sound.end());
  slots_.publish();
}

void VideoOutput::finish() {
  if (finished_) return;
  finished_ = true;
  slots_.close();
  stop_writer();
  std::lock_guard lock(failure_mutex_);
  if (!failure_.empty()) throw CaptureError(failure_);
}

void VideoOutput::discard() {
  finished_ = true;
  slots_.abort();
  stop_writer();
  close_encoder(true);
  file_.remove();
}

std::string VideoOutput::abandon() {
  discard();
  return file_.abandon_note();
}

// On the writer thread: every frame in order, then the end of the stream,
// then the encoder's own end.
void VideoOutput::feed() {
  try {
    while (FrameSlots::Slot* slot = slots_.take()) {
      // The sound of a frame goes first, so the encoder never waits for it.
      const auto* bytes = reinterpret_cast<const uint8_t*>(slot->sound.data());
      if (sound_fd_ >= 0) {
        if (sound_sent_ == sound_pending_.size()) {
          sound_pending_.clear();
          sound_sent_ = 0;
        }
        sound_pending_.insert(sound_pending_.end(), bytes,
                              bytes + slot->sound.size() * sizeof(int16_t));
      }
      send(reinterpret_cast<const uint8_t*>(slot->pixels.data()),
           slot->pixels.size() * sizeof(uint32_t));
      slots_.release(slot);
    }
    if (slots_.aborted()) return;
    send(nullptr, 0);  // the rest of the sound
    if (video_fd_ >= 0) close(video_fd_);
    if (sound_fd_ >= 0) close(sound_fd_);
    video_fd_ = sound_fd_ = -1;
    // The encoder writes the file's end (and with +faststart moves the
    // index to the front); it may say something meanwhile.
    last_progress_ = now_seconds();
    while (pid_ > 0) {
      int status = 0;
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        read_messages();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
          throw Failure{"ffmpeg could not complete " + path_.string() + " (" + exit_text(status) +
                        ")" + encoder_said()};
        }
        // It says only errors, and may say one yet end with status 0 (a
        // file whose end could not be written, as on a full disk).
        if (!last_message_.empty()) {
          throw Failure{"ffmpeg could not complete " + path_.string() + encoder_said()};
        }
        if (const std::string failure = file_.put_in_place(); !failure.empty()) {
          throw Failure{failure};
        }
        break;
      }
      if (now_seconds() - last_progress_ > timeout_) {
        throw Failure{"ffmpeg did not finish " + path_.string() + " within " +
                      std::to_string(static_cast<int>(std::lround(timeout_))) + " s" +
                      encoder_said()};
      }
      watch(100);
    }
  } catch (const Failure& failure) {
    {
      std::lock_guard lock(failure_mutex_);
      failure_ = failure.message;
    }
    slots_.abort();
    close_encoder(true);
  }
}

// Sends the picture, and whatever sound is waiting, as the encoder takes
// them; with no picture, the waiting sound alone.
void VideoOutput::send(const uint8_t* video, size_t size) {
  size_t sent = 0;
  auto sound_waiting = [&] { return sound_fd_ >= 0 && sound_sent_ < sound_pending_.size(); };
  while (sent < size || (size == 0 && sound_waiting())) {
    pollfd fds[3];
    nfds_t count = 0;
    int video_at = -1, sound_at = -1, message_at = -1;
    if (sent < size) {
      video_at = static_cast<int>(count);
      fds[count++] = {video_fd_, POLLOUT, 0};
    }
    if (sound_waiting()) {
      sound_at = static_cast<int>(count);
      fds[count++] = {sound_fd_, POLLOUT, 0};
    }
    if (message_fd_ >= 0) {
      message_at = static_cast<int>(count);
      fds[count++] = {message_fd_, POLLIN, 0};
    }
    const int ready = poll(fds, count, 100);
    if (ready < 0 && errno != EINTR) fail_now("cannot feed ffmpeg");
    bool moved = false;
    if (ready > 0) {
      if (message_at >= 0 && fds[message_at].revents != 0) read_messages();
      if (sound_at >= 0 && fds[sound_at].revents != 0) {
        const ssize_t n = ::write(sound_fd_, sound_pending_.data() + sound_sent_,
                                  sound_pending_.size() - sound_sent_);
        if (n > 0) {
          sound_sent_ += static_cast<size_t>(n);
          moved = true;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
          fail_now("ffmpeg stopped taking the sound");
        }
      }
      if (video_at >= 0 && fds[video_at].revents != 0) {
        const ssize_t n = ::write(video_fd_, video + sent, size - sent);
        if (n > 0) {
          sent += static_cast<size_t>(n);
          moved = true;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
          fail_now("ffmpeg stopped taking the picture");
        }
      }
    }
    const double now = now_seconds();
    if (moved) {
      last_progress_ = now;
    } else if (ready == 0) {
      // Nothing taken for a while: an encoder that has ended, or one that
      // takes nothing more (a full disk, a stopped process), ends the capture.
      fail_if_ended();
      // An encoder that has said an error and then takes nothing will not
      // take anything more: no need to wait out the whole limit.
      if (!last_message_.empty() && now - last_progress_ > std::min(timeout_, 2.0)) {
        throw Failure{"ffmpeg stopped taking the frames for " + path_.string() + encoder_said()};
      }
      if (now - last_progress_ > timeout_) {
        throw Failure{"ffmpeg took nothing for " +
                      std::to_string(static_cast<int>(std::lround(timeout_))) + " s while making " +
                      path_.string() + encoder_said()};
      }
    }
  }
}

[[noreturn]] void VideoOutput::fail_now(const std::string& what) {
  const int error = errno;
  // An encoder that has gone away usually said why: give it a moment.
  for (int i = 0; i < 20 && pid_ > 0; ++i) {
    fail_if_ended();
    watch(50);
  }
  throw Failure{what + " for " + path_.string() + " (" + std::strerror(error) + ")" +
                encoder_said()};
}

// An encoder that has already ended (reaped here) ends the capture, with what
// it said last.
void VideoOutput::fail_if_ended() {
  int status = 0;
  if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_) return;
  pid_ = -1;
  read_messages();
  throw Failure{"ffmpeg ended before " + path_.string() + " was complete (" + exit_text(status) +
                ")" + encoder_said()};
}

// Waits up to `timeout_ms` for the encoder to say something, and keeps it.
void VideoOutput::watch(int timeout_ms) {
  if (message_fd_ < 0) {
    poll(nullptr, 0, timeout_ms);
    return;
  }
  pollfd fd = {message_fd_, POLLIN, 0};
  if (poll(&fd, 1, timeout_ms) > 0) read_messages();
}

void VideoOutput::read_messages() {
  char buffer[4096];
  while (message_fd_ >= 0) {
    const ssize_t n = read(message_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0 || errno != EAGAIN) {
        close(message_fd_);
        message_fd_ = -1;
      }
      break;
    }
    last_progress_ = now_seconds();
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (c == '\n' || c == '\r') {
        if (!message_line_.empty()) last_message_ = message_line_;
        message_line_.clear();
      } else if (message_line_.size() < 400) {
        message_line_ += c;
      }
    }
  }
  if (message_fd_ < 0 && !message_line_.empty()) {
    last_message_ = message_line_;
    message_line_.clear();
  }
}

std::string VideoOutput::encoder_said() const {
  return last_message_.empty() ? "" : ": " + last_message_;
}

void VideoOutput::close_encoder(bool kill_now) {
  if (video_fd_ >= 0) close(video_fd_);
  if (sound_fd_ >= 0) close(sound_fd_);
  video_fd_ = sound_fd_ = -1;
  if (pid_ > 0) {
    const double start = now_seconds();
    int status = 0;
    if (kill_now) kill(pid_, SIGKILL);
    while (waitpid(pid_, &status, WNOHANG) != pid_) {
      if (now_seconds() - start > timeout_) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        break;
      }
      watch(50);
    }
    pid_ = -1;
  }
  if (message_fd_ >= 0) {
    read_messages();
    if (message_fd_ >= 0) close(message_fd_);
    message_fd_ = -1;
  }
}

}  // namespace vesk
