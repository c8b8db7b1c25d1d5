#include "capture/capture_display.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/frame_buffer.h"
#include "base/paths.h"
#include "capture/frame_slots.h"
#include "capture/encoder_arguments.h"

namespace vesk {

namespace {

double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t last_wanted(const CaptureSettings& s) {
  if (s.last_frame < 0) return s.end_frame;
  if (s.end_frame < 0) return s.last_frame;
  return std::min(s.last_frame, s.end_frame);
}

// A file being made under a name of its own beside where it goes: only a
// whole file ever has the name a user or a player looks for.
std::filesystem::path unfinished_name(const std::filesystem::path& path) {
  std::filesystem::path part = path;
  part += ".part";
  return part;
}

// The sound as a 16-bit stereo WAV file; its sizes are filled in at the end.
// Written through a buffer of its own, so that after a failure it is known
// exactly what reached the file.
class WavFile {
 public:
  explicit WavFile(const std::filesystem::path& path, size_t frame_samples) : path_(path) {
    fd_ = create_file_descriptor(path);
    if (fd_ < 0) fail();
    buffer_.reserve(kFlushAt + frame_samples * sizeof(int16_t));
    // A header from the start, so that even a file cut short is a WAV file.
    header(0);
    if (lseek(fd_, kHeaderBytes, SEEK_SET) != static_cast<off_t>(kHeaderBytes)) fail();
    on_file_ = kHeaderBytes;
  }
  ~WavFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  void append(const std::vector<int16_t>& samples) {
    for (int16_t v : samples) {
      buffer_.push_back(static_cast<uint8_t>(v));
      buffer_.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
    if (buffer_.size() >= kFlushAt) flush();
  }

  void finish() {
    flush();
    header(on_file_ - kHeaderBytes);
    close_file();
  }

  // After a failure: the file keeps the whole samples that reached it, its
  // header stating their true size. False when not even the header could be
  // written; the file is then no WAV file at all.
  bool close_whole() {
    if (fd_ < 0) return false;
    try {
      flush();  // as much as still fits
    } catch (const CaptureError&) {
    }
    buffer_.clear();
    struct stat info {};
    bool whole = fstat(fd_, &info) == 0 && static_cast<uint64_t>(info.st_size) >= kHeaderBytes;
    if (whole) {
      const uint64_t data = (static_cast<uint64_t>(info.st_size) - kHeaderBytes) / 4 * 4;
      try {
        whole = ftruncate(fd_, static_cast<off_t>(kHeaderBytes + data)) == 0;
        if (whole) header(data);
      } catch (const CaptureError&) {
        whole = false;
      }
    }
    ::close(fd_);
    fd_ = -1;
    return whole;
  }

 private:
  static constexpr uint64_t kHeaderBytes = 44;
  static constexpr size_t kFlushAt = 1 << 16;

  [[noreturn]] void fail() {
    throw CaptureError("cannot write " + path_.string() + ": " + std::strerror(errno));
  }
  void flush() {
    size_t done = 0;
    while (done < buffer_.size()) {
      const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = ENOSPC;
        fail();
      }
      done += static_cast<size_t>(n);
      on_file_ += static_cast<uint64_t>(n);
    }
    buffer_.clear();
  }
  void close_file() {
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) fail();
  }
  void header(uint64_t data_bytes) {
    // Past 4 GiB (about six hours) the sizes stop at their largest value.
    const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(data_bytes, 0xFFFFFFFFu - 36));
    uint8_t h[kHeaderBytes];
    auto put32 = [&](int at, uint32_t v) {
      for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto put16 = [&](int at, uint32_t v) {
      h[at] = static_cast<uint8_t>(v);
      h[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    std::memcpy(h, "RIFF", 4);
    put32(4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);  // PCM
    put16(22, 2);
    put32(24, kMusicRate);
    put32(28, kMusicRate * 4);
    put16(32, 4);
    put16(34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(40, data);
    if (write_at(fd_, h, sizeof h, 0) != static_cast<long long>(sizeof h)) {
      if (errno == 0) errno = ENOSPC;
      fail();
    }
  }

  std::filesystem::path path_;
  int fd_ = -1;
  std::vector<uint8_t> buffer_;
  uint64_t on_file_ = 0;  // bytes that reached the file, header included
};

// frame-00000.png, frame-00001.png, ... and music.wav in a folder. The PNG
// files are encoded by a few threads at once, each frame into its own file;
// the sound is appended in frame order on the show's thread. Each file is made
// under a name of its own and renamed into place once whole; the files of an
// earlier capture go only as the first new one takes its place.
class FolderOutput final : public CaptureOutput {
 public:
  FolderOutput(std::filesystem::path folder, int32_t width, int32_t height, int32_t scale,
               int32_t fps, bool sound, std::vector<std::filesystem::path> replace)
      : folder_(std::move(folder)), scale_(scale), sound_(sound),
        frame_samples_(static_cast<size_t>(2 * (kMusicRate / fps + 1))),
        replace_(std::move(replace)),
        slots_(slot_count(), static_cast<size_t>(width) * static_cast<size_t>(height),
               frame_samples_) {
    std::error_code error;
    created_ = !std::filesystem::exists(folder_, error);
    std::filesystem::create_directories(folder_, error);
    if (error || !std::filesystem::is_directory(folder_)) {
      throw CaptureError("cannot create the folder " + folder_.string() + ": " +
                         (error ? error.message() : "not a folder"));
    }
    for (size_t i = 0; i < worker_count(); ++i) workers_.emplace_back([this] { encode(); });
  }
  ~FolderOutput() override {
    slots_.abort();
    stop_workers();
    drop_music();
  }

  void write(int64_t n, const uint32_t* pixels, int32_t width, int32_t height,
             const std::vector<int16_t>& sound) override {
    FrameSlots::Slot* slot = slots_.acquire();
    if (slot == nullptr) throw CaptureError(failure());
    if (static_cast<size_t>(width) * static_cast<size_t>(height) != slot->pixels.size()) {
      throw CaptureError("the picture changed its size");
    }
    slot->frame = n;
    std::copy(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height),
              slot->pixels.begin());
    width_ = width;
    height_ = height;
    slots_.publish();
    // The sound file begins with the first frame written, not before.
    if (sound_ && !wav_) {
      wav_ = std::make_unique<WavFile>(unfinished_name(music_path()), frame_samples_);
    }
    if (wav_) wav_->append(sound);
  }

  void finish() override {
    slots_.close();
    stop_workers();
    if (slots_.aborted()) throw CaptureError(failure());
    if (wav_) {
      wav_->finish();
      wav_.reset();
      const std::string problem = land(unfinished_name(music_path()), music_path());
      if (!problem.empty()) throw CaptureError(problem);
    }
  }

  std::string abandon() override {
    slots_.abort();
    stop_workers();
    // The sound of the frames so far stays beside them, whole, once the
    // capture has replaced what was there; before that it only goes.
    if (wav_ && landed() && wav_->close_whole()) {
      wav_.reset();
      land(unfinished_name(music_path()), music_path());
    }
    drop_music();
    if (!landed()) remove_if_created();
    return "";
  }

  void discard() override {
    slots_.abort();
    stop_workers();
    drop_music();
    remove_if_created();
  }

 private:
  // One encoder per core: beside them the show's own thread is light.
  static size_t worker_count() {
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
  }
  static size_t slot_count() { return worker_count() * 2 + 1; }

  std::filesystem::path music_path() const { return folder_ / "music.wav"; }

  void encode() {
    std::vector<uint8_t> row_buffer;
    while (FrameSlots::Slot* slot = slots_.take()) {
      char name[32];
      std::snprintf(name, sizeof name, "frame-%05lld.png", static_cast<long long>(slot->frame));
      const std::filesystem::path path = folder_ / name;
      const std::filesystem::path part = unfinished_name(path);
      std::string problem;
      try {
        write_png(part, slot->pixels.data(), width_, height_, scale_, row_buffer);
        problem = land(part, path);
      } catch (const CaptureError& error) {
        problem = error.what();
      }
      if (!problem.empty()) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        {
          std::lock_guard lock(failure_mutex_);
          if (failure_.empty()) failure_ = problem;
        }
        slots_.abort();
      }
      slots_.release(slot);
    }
  }

  // Renames a whole file into place; the first to land removes the earlier
  // capture. Returns what went wrong, or "".
  std::string land(const std::filesystem::path& part, const std::filesystem::path& path) {
    std::lock_guard lock(land_mutex_);
    std::error_code error;
    if (!landed_) {
      for (const std::filesystem::path& earlier : replace_) {
        std::filesystem::remove(earlier, error);
        if (error) return "cannot remove " + earlier.string() + ": " + error.message();
      }
      landed_ = true;
    }
    std::filesystem::rename(part, path, error);
    if (error) return "cannot write " + path.string() + ": " + error.message();
    return "";
  }

  bool landed() {
    std::lock_guard lock(land_mutex_);
    return landed_;
  }

  void drop_music() {
    if (!wav_) return;
    wav_.reset();
    std::error_code ignored;
    std::filesystem::remove(unfinished_name(music_path()), ignored);
  }

  void remove_if_created() {
    std::error_code ignored;
    if (created_) std::filesystem::remove(folder_, ignored);  // only when empty
  }

  void stop_workers() {
    for (std::thread& worker : workers_) {
      if (worker.joinable()) worker.join();
    }
  }

  std::string failure() {
    std::lock_guard lock(failure_mutex_);
    return failure_.empty() ? "the capture was stopped" : failure_;
  }

  std::filesystem::path folder_;
  int32_t scale_;
  bool sound_;
  size_t frame_samples_;
  bool created_ = false;
  std::vector<std::filesystem::path> replace_;
  std::mutex land_mutex_;
  bool landed_ = false;  // a file of this capture is in place
  std::atomic<int32_t> width_ = 0;
  std::atomic<int32_t> height_ = 0;
  FrameSlots slots_;
  std::vector<std::thread> workers_;
  std::unique_ptr<WavFile> wav_;
  std::mutex failure_mutex_;
  std::string failure_;
};

// The sound track alone as a WAV file: the very bytes a folder capture
// writes as music.wav. Made under a name of its own and renamed into place
// once whole, as a video is.
class WavOutput final : public CaptureOutput {
 public:
  WavOutput(std::filesystem::path path, int32_t fps)
      : path_(std::move(path)), frame_samples_(static_cast<size_t>(2 * (kMusicRate / fps + 1))) {
    const std::filesystem::path folder = path_.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder)) {
      throw CaptureError("cannot write " + path_.string() + ": no folder " + folder.string());
    }
    std::error_code error;
    replacing_ = std::filesystem::exists(path_, error);
  }
  ~WavOutput() override { discard(); }

  void write(int64_t, const uint32_t*, int32_t, int32_t,
             const std::vector<int16_t>& sound) override {
    // The file begins with the first frame written, not before.
    if (!wav_) wav_ = std::make_unique<WavFile>(unfinished_name(path_), frame_samples_);
    wav_->append(sound);
  }
  void finish() override {
    if (!wav_) return;
    wav_->finish();
    wav_.reset();
    std::error_code error;
    std::filesystem::rename(unfinished_name(path_), path_, error);
    if (error) {
      throw CaptureError("cannot put the sound in place at " + path_.string() + ": " +
                         error.message());
    }
  }
  void discard() override {
    if (!wav_) return;
    wav_.reset();
    std::error_code error;
    std::filesystem::remove(unfinished_name(path_), error);
  }
  std::string abandon() override {
    const bool made = wav_ != nullptr;
    discard();
    if (!made) return "";
    return replacing_ ? "; the earlier " + path_.string() + " is left as it was"
                      : "; the unfinished sound file was removed";
  }

 private:
  std::filesystem::path path_;
  size_t frame_samples_;
  bool replacing_ = false;
  std::unique_ptr<WavFile> wav_;
};

}  // namespace

std::string lower_extension(const std::filesystem::path& path) {
  std::string e = path.extension().string();
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

bool is_video_path(const std::filesystem::path& path) {
  // An existing folder is a folder, whatever its name.
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return false;
  const std::string extension = lower_extension(path);
  return extension == ".mp4" || extension == ".mkv" || extension == ".webm" || extension == ".mov";
}

bool is_sound_path(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return false;
  const std::string extension = lower_extension(path);
  return extension == ".wav" || extension == ".flac";
}

FrameSize video_frame(VideoSize size) {
  switch (size) {
    case VideoSize::scaled: break;
    case VideoSize::hd1080: return {1920, 1080};
    case VideoSize::qhd1440: return {2560, 1440};
    case VideoSize::uhd2160: return {3840, 2160};
  }
  return {0, 0};
}

int32_t even_fit_scale(FrameSize frame, int32_t width, int32_t height) {
  const int32_t fits = std::min(frame.width / width, frame.height / height);
  return std::max(fits - fits % 2, 1);
}

bool is_frame_file_name(const std::string& name) {
  // frame-, at least five digits, .png
  if (name.size() < 15 || name.rfind("frame-", 0) != 0 ||
      name.compare(name.size() - 4, 4, ".png") != 0) {
    return false;
  }
  return std::all_of(name.begin() + 6, name.end() - 4,
                     [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::filesystem::path> earlier_capture(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  if (is_video_path(path) || is_sound_path(path)) {
    // A device or a pipe is no earlier capture: the file is written into it.
    if (std::filesystem::is_regular_file(path, error)) found.push_back(path);
    return found;
  }
  if (!std::filesystem::is_directory(path, error)) return found;
  for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
    const std::string name = entry.path().filename().string();
    if ((is_frame_file_name(name) || name == "music.wav") && !entry.is_directory(error)) {
      found.push_back(entry.path());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

void write_png(const std::filesystem::path& path, const uint32_t* pixels, int32_t width,
               int32_t height, int32_t scale, std::vector<uint8_t>& row_buffer) {
  FILE* file = open_file(path, "wb");
  if (file == nullptr) {
    throw CaptureError("cannot write " + path.string() + ": " + std::strerror(errno));
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    // libpng stops on the write that failed; errno still says why.
    const int error = errno;
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    throw CaptureError("cannot write " + path.string() +
                       (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
  }
  const int32_t out_width = width * scale;
  errno = 0;
  png_init_io(png, file);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, out_width, height * scale, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  row_buffer.resize(static_cast<size_t>(out_width) * 3);
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* source = pixels + static_cast<size_t>(y) * width;
    uint8_t* out = row_buffer.data();
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t p = source[x];
      for (int32_t k = 0; k < scale; ++k) {
        *out++ = static_cast<uint8_t>(p >> 16);
        *out++ = static_cast<uint8_t>(p >> 8);
        *out++ = static_cast<uint8_t>(p);
      }
    }
    for (int32_t k = 0; k < scale; ++k) png_write_row(png, row_buffer.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(file) != 0) {
    throw CaptureError("cannot write " + path.string() + ": " + std::strerror(errno));
  }
}

CaptureDisplay::CaptureDisplay(CaptureClock& clock, CaptureSettings settings)
    : OfflineDisplay(clock, settings.keys, last_wanted(settings)),
      clock_(clock),
      settings_(std::move(settings)) {
  const bool sound = settings_.sound != nullptr;
  const bool video = is_video_path(settings_.path);
  if (is_sound_path(settings_.path) && !sound) {
    throw CaptureError("a sound file needs the music: " + settings_.path.string());
  }
  if (lower_extension(settings_.path) == ".wav") {
    output_ = std::make_unique<WavOutput>(settings_.path, clock_.fps());
  } else if (video || is_sound_path(settings_.path)) {
    EncoderSettings encoder;
    encoder.path = settings_.path;
    if (video) {
      encoder.width = kScreenWidth;
      encoder.height = kScreenHeight;
    }
    encoder.scale = settings_.scale;
    encoder.fps = clock_.fps();
    encoder.sound = sound;
    encoder.video_size = settings_.video_size;
    encoder.quality = settings_.quality;
    encoder.timeout = settings_.encoder_timeout;
    output_ = make_video_output(encoder);
  } else {
    output_ = std::make_unique<FolderOutput>(settings_.path, kScreenWidth, kScreenHeight,
                                             settings_.scale, clock_.fps(), sound,
                                             settings_.replace);
  }
  sound_.reserve(static_cast<size_t>(2 * (kMusicRate / clock_.fps() + 1)));
  written_ranges_.reserve(settings_.ranges.size() + 1);
  terminal_ = isatty(STDERR_FILENO) != 0;
  started_ = wall_seconds();
}

CaptureDisplay::~CaptureDisplay() = default;

void CaptureDisplay::finish() { output_->finish(); }

void CaptureDisplay::discard() { output_->discard(); }

std::string CaptureDisplay::abandon() { return output_->abandon(); }

void CaptureDisplay::on_frame(int64_t n, const uint32_t* pixels) {
  // The sound that plays while frame n is shown, up to where frame n + 1
  // begins; rendered for every frame so that the music keeps its place.
  sound_.clear();
  if (settings_.sound != nullptr) {
    if (n != next_frame_) {
      // The show was put here by a seek: the sound of the frames it passed
      // unseen is rendered as well, and left out.
      settings_.sound->render_until(frame_start_sample(n, clock_.fps()), sound_);
      sound_.clear();
    }
    settings_.sound->render_until(frame_start_sample(n + 1, clock_.fps()), sound_);
  }
  next_frame_ = n + 1;
  if (!at_start_) {
    at_start_ = reached_();
    // From a start point a length counts from there.
    if (at_start_ && settings_.length > 0) {
      end_after(n + settings_.length - 1);
      length_end_ = n + settings_.length - 1;
    }
  }
  if (at_start_ && start_frame_ < 0) start_frame_ = n;
  if (at_start_ && wanted(n)) {
    output_->write(n, pixels, width(), height(), sound_);
    if (written_ == 0) first_written_ = n;
    if (written_ranges_.empty() || written_ranges_.back().last != n - 1) {
      written_ranges_.push_back({n, n});
    } else {
      written_ranges_.back().last = n;
    }
    last_written_ = n;
    ++written_;
  }
  int64_t end = last_wanted(settings_);
  if (length_end_ >= 0) end = end < 0 ? length_end_ : std::min(end, length_end_);
  if (end >= 0) {
    expected_end_ = end;
  } else if (settings_.expected_end) {
    expected_end_ = settings_.expected_end(n);
  }
  report(n);
  if (settings_.stop_signal != nullptr) {
    if (const int signal = settings_.stop_signal->load(std::memory_order_relaxed); signal != 0) {
      throw CaptureInterrupted{signal, n};
    }
  }
}

bool CaptureDisplay::wanted(int64_t n) {
  if (n < settings_.first_frame || (settings_.last_frame >= 0 && n > settings_.last_frame)) {
    return false;
  }
  if (settings_.ranges.empty()) return true;
  const std::vector<FrameRange>& ranges = settings_.ranges;
  while (next_range_ < ranges.size() && ranges[next_range_].last < n) ++next_range_;
  return next_range_ < ranges.size() && n >= ranges[next_range_].first;
}

std::string CaptureDisplay::written_text() const {
  std::string text;
  for (const FrameRange& range : written_ranges_) {
    if (!text.empty()) text += ", ";
    text += std::to_string(range.first);
    // A single frame of a list stands alone; a whole run is always A-B.
    if (range.last != range.first || written_ranges_.size() == 1) {
      text += "-" + std::to_string(range.last);
    }
  }
  return text;
}

namespace {

std::string duration_text(double seconds) {
  const int64_t s = static_cast<int64_t>(seconds + 0.5);
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60),
                  static_cast<long long>(s % 60));
  }
  return text;
}

}  // namespace

// One line in place on a terminal, a few times a second; nothing elsewhere.
void CaptureDisplay::report(int64_t n) {
  if (!terminal_) return;
  const double now = wall_seconds();
  if (now - last_report_ < 0.25) return;
  last_report_ = now;
  const double rate = static_cast<double>(n + 1) / std::max(now - started_, 1e-9);
  std::string line = "frame " + std::to_string(n);
  char text[96];
  std::snprintf(text, sizeof text, "  show %s", duration_text(static_cast<double>(n) / clock_.fps()).c_str());
  line += text;
  if (expected_end_ >= n) {
    const double done = static_cast<double>(n + 1) / static_cast<double>(expected_end_ + 1);
    std::snprintf(text, sizeof text, "  %.1f %%  %s left", 100.0 * done,
                  duration_text(static_cast<double>(expected_end_ - n) / rate).c_str());
    line += text;
  }
  std::snprintf(text, sizeof text, "  %.0f frames/s", rate);
  line += text;
  std::fprintf(stderr, "\r%s\033[K", line.c_str());
  std::fflush(stderr);
  progress_shown_ = true;
}

void CaptureDisplay::print_summary(const std::string& text) {
  const double elapsed = std::max(wall_seconds() - started_, 1e-9);
  const int64_t made = clock_.presents();
  char figures[160];
  std::snprintf(figures, sizeof figures, " (%lld frames written, %s of show computed in %s, %.0f frames/s)",
                static_cast<long long>(written_),
                duration_text(static_cast<double>(made) / clock_.fps()).c_str(),
                duration_text(elapsed).c_str(), static_cast<double>(made) / elapsed);
  end_progress_line();
  std::fprintf(stderr, "vesk: %s%s\n", text.c_str(), figures);
  std::fflush(stderr);
}

void CaptureDisplay::end_progress_line() {
  if (progress_shown_) std::fputs("\r\033[K", stderr);
  progress_shown_ = false;
}

}  // namespace vesk
