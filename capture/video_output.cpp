#include "capture/video_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "capture/sound_track.h"

extern char** environ;

namespace vesk {

namespace {

// The encoder reads the picture from descriptor 3 and the sound from 4.
constexpr int kVideoInput = 3;
constexpr int kSoundInput = 4;

std::string lower_extension(const std::filesystem::path& path) {
  std::string e = path.extension().string();
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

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
  // The show never waits on the encoder for one stream while it starves
  // for the other: both are written as they become ready.
  fcntl(p.write, F_SETFL, fcntl(p.write, F_GETFL) | O_NONBLOCK);
  return p;
}

}  // namespace

std::vector<std::string> encoder_arguments(const std::filesystem::path& path, int32_t width,
                                           int32_t height, int32_t scale, int32_t fps,
                                           bool sound) {
  const bool little = std::endian::native == std::endian::little;
  std::vector<std::string> a = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",
                                "-y"};
  // 0x00RRGGBB words: B, G, R, 0 in memory on a little-endian machine.
  // Raw inputs need no probing; probing one would wait for data that comes
  // only as the other is taken.
  const std::vector<std::string> no_probe = {"-probesize", "32", "-analyzeduration", "0"};
  a.insert(a.end(), no_probe.begin(), no_probe.end());
  a.insert(a.end(), {"-f", "rawvideo", "-pixel_format", little ? "bgr0" : "0rgb", "-video_size",
                     std::to_string(width) + "x" + std::to_string(height), "-framerate",
                     std::to_string(fps), "-thread_queue_size", "64", "-i",
                     "pipe:" + std::to_string(kVideoInput)});
  if (sound) {
    a.insert(a.end(), no_probe.begin(), no_probe.end());
    a.insert(a.end(), {"-f", little ? "s16le" : "s16be", "-ar", std::to_string(kMusicRate), "-ac",
                       "2", "-thread_queue_size", "1024", "-i",
                       "pipe:" + std::to_string(kSoundInput)});
  }
  a.insert(a.end(), {"-map", "0:v"});
  if (sound) a.insert(a.end(), {"-map", "1:a"});
  if (scale > 1) {
    a.insert(a.end(), {"-vf", "scale=iw*" + std::to_string(scale) + ":ih*" +
                                  std::to_string(scale) + ":flags=neighbor"});
  }
  const std::string extension = lower_extension(path);
  if (extension == ".webm") {
    a.insert(a.end(), {"-c:v", "libvpx-vp9", "-crf", "20", "-b:v", "0", "-deadline", "good",
                       "-cpu-used", "4", "-row-mt", "1", "-pix_fmt", "yuv420p"});
    if (sound) a.insert(a.end(), {"-c:a", "libopus", "-b:a", "160k"});
  } else {
    a.insert(a.end(), {"-c:v", "libx264", "-preset", "fast", "-crf", "16", "-pix_fmt", "yuv420p"});
    // Matroska keeps no record of AAC's start-up delay, which would put the
    // sound 23 ms behind the picture; Opus carries its own.
    if (sound && extension == ".mkv") a.insert(a.end(), {"-c:a", "libopus", "-b:a", "160k"});
    else if (sound) a.insert(a.end(), {"-c:a", "aac", "-b:a", "192k"});
  }
  // The same show gives the same file: no dates, no encoder versions.
  a.insert(a.end(), {"-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact",
                     "-map_metadata", "-1"});
  const char* format = extension == ".webm"  ? "webm"
                       : extension == ".mkv" ? "matroska"
                       : extension == ".mov" ? "mov"
                                             : "mp4";
  // "file:" keeps a path that starts with '-' or holds a ':' a plain file name.
  a.insert(a.end(), {"-f", format, "file:" + path.string()});
  return a;
}

VideoOutput::VideoOutput(const std::filesystem::path& path, int32_t width, int32_t height,
                         int32_t scale, int32_t fps, bool sound)
    : path_(path), width_(width), height_(height) {
  const std::filesystem::path folder = path.parent_path();
  if (!folder.empty() && !std::filesystem::is_directory(folder)) {
    throw CaptureError("cannot write " + path.string() + ": no folder " + folder.string());
  }
  // A write to an encoder that has gone away must fail, not end the program.
  signal(SIGPIPE, SIG_IGN);

  const Pipe video = make_pipe();
  Pipe audio;
  if (sound) audio = make_pipe();

  const std::vector<std::string> arguments =
      encoder_arguments(path, width, height, scale, fps, sound);
  std::vector<char*> argv;
  for (const std::string& s : arguments) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, video.read, kVideoInput);
  if (sound) posix_spawn_file_actions_adddup2(&actions, audio.read, kSoundInput);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  // No shell: every argument, the path included, reaches ffmpeg as it is.
  const int spawned = posix_spawnp(&pid_, "ffmpeg", &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);

  close(video.read);
  if (sound) close(audio.read);
  video_fd_ = video.write;
  sound_fd_ = audio.write;
  if (spawned != 0) {
    pid_ = -1;
    close_pipes();
    throw CaptureError(std::string("cannot start ffmpeg (") + std::strerror(spawned) +
                       "); a video capture needs it installed (Debian package ffmpeg)");
  }
}

VideoOutput::~VideoOutput() {
  close_pipes();
  if (pid_ > 0) wait_for_encoder();
}

void VideoOutput::close_pipes() {
  if (video_fd_ >= 0) close(video_fd_);
  if (sound_fd_ >= 0) close(sound_fd_);
  video_fd_ = sound_fd_ = -1;
}

int VideoOutput::wait_for_encoder() {
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) {
      status = -1;
      break;
    }
  }
  pid_ = -1;
  return status;
}

// Writes what the sound pipe takes now; false when it takes nothing.
bool VideoOutput::send_some_sound() {
  if (sound_fd_ < 0 || sound_sent_ == sound_pending_.size()) return false;
  const ssize_t n = ::write(sound_fd_, sound_pending_.data() + sound_sent_,
                            sound_pending_.size() - sound_sent_);
  if (n < 0) {
    if (errno == EAGAIN || errno == EINTR) return false;
    fail("ffmpeg stopped taking the sound for " + path_.string());
  }
  sound_sent_ += static_cast<size_t>(n);
  if (sound_sent_ == sound_pending_.size()) {
    sound_pending_.clear();
    sound_sent_ = 0;
  }
  return n > 0;
}

void VideoOutput::send_video(const uint8_t* data, size_t size) {
  size_t sent = 0;
  while (sent < size) {
    pollfd fds[2] = {{video_fd_, POLLOUT, 0}, {sound_fd_, POLLOUT, 0}};
    const bool sound_waiting = sound_fd_ >= 0 && sound_sent_ < sound_pending_.size();
    if (poll(fds, sound_waiting ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      fail("cannot feed ffmpeg");
    }
    if (sound_waiting && fds[1].revents != 0) send_some_sound();
    if (fds[0].revents != 0) {
      const ssize_t n = ::write(video_fd_, data + sent, size - sent);
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        fail("ffmpeg stopped taking the picture for " + path_.string());
      }
      sent += static_cast<size_t>(n);
    }
  }
}

void VideoOutput::write(int64_t, const uint32_t* pixels, int32_t width, int32_t height,
                        const std::vector<int16_t>& sound) {
  if (width != width_ || height != height_) throw CaptureError("the picture changed its size");
  if (sound_fd_ >= 0 && !sound.empty()) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(sound.data());
    sound_pending_.insert(sound_pending_.end(), bytes, bytes + sound.size() * sizeof(int16_t));
  }
  // The sound of a frame goes first, so the encoder never waits for it.
  while (send_some_sound()) {
  }
  send_video(reinterpret_cast<const uint8_t*>(pixels),
             static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint32_t));
  while (send_some_sound()) {
  }
}

void VideoOutput::finish() {
  if (finished_) return;
  finished_ = true;
  // The rest of the sound, waiting as long as the encoder needs.
  while (sound_fd_ >= 0 && sound_sent_ < sound_pending_.size()) {
    pollfd fd = {sound_fd_, POLLOUT, 0};
    if (poll(&fd, 1, -1) < 0 && errno != EINTR) fail("cannot feed ffmpeg");
    send_some_sound();
  }
  close_pipes();
  const int status = wait_for_encoder();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw CaptureError("ffmpeg could not make " + path_.string() + " (it said why above)");
  }
}

}  // namespace vesk
