#include "capture/capture_display.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "base/frame_buffer.h"
#include "capture/video_output.h"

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

// The sound as a 16-bit stereo WAV file; its sizes are filled in at the end.
class WavFile {
 public:
  explicit WavFile(const std::filesystem::path& path) : path_(path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) fail();
    header(0);
  }
  ~WavFile() {
    if (file_ != nullptr) std::fclose(file_);
  }

  void append(const std::vector<int16_t>& samples) {
    if (samples.empty()) return;
    const size_t bytes = samples.size() * sizeof(int16_t);
    if constexpr (std::endian::native == std::endian::little) {
      if (std::fwrite(samples.data(), 1, bytes, file_) != bytes) fail();
    } else {
      for (int16_t v : samples) {
        const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        if (std::fwrite(b, 1, 2, file_) != 2) fail();
      }
    }
    data_bytes_ += bytes;
  }

  void finish() {
    if (std::fseek(file_, 0, SEEK_SET) != 0) fail();
    header(data_bytes_);
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (closed != 0) fail();
  }

 private:
  [[noreturn]] void fail() {
    throw CaptureError("cannot write " + path_.string() + ": " + std::strerror(errno));
  }
  void header(uint64_t data_bytes) {
    // Past 4 GiB (about six hours) the sizes stop at their largest value.
    const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(data_bytes, 0xFFFFFFFFu - 36));
    uint8_t h[44];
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
    if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) fail();
  }

  std::filesystem::path path_;
  FILE* file_ = nullptr;
  uint64_t data_bytes_ = 0;
};

// frame-00000.png, frame-00001.png, ... and music.wav in a folder.
class FolderOutput final : public CaptureOutput {
 public:
  FolderOutput(std::filesystem::path folder, int32_t scale, bool sound)
      : folder_(std::move(folder)), scale_(scale) {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error || !std::filesystem::is_directory(folder_)) {
      throw CaptureError("cannot create the folder " + folder_.string() + ": " +
                         (error ? error.message() : "not a folder"));
    }
    if (sound) wav_ = std::make_unique<WavFile>(folder_ / "music.wav");
  }

  void write(int64_t n, const uint32_t* pixels, int32_t width, int32_t height,
             const std::vector<int16_t>& sound) override {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05lld.png", static_cast<long long>(n));
    write_png(folder_ / name, pixels, width, height, scale_, row_buffer_);
    if (wav_) wav_->append(sound);
  }

  void finish() override {
    if (wav_) wav_->finish();
    wav_.reset();
  }

 private:
  std::filesystem::path folder_;
  int32_t scale_;
  std::vector<uint8_t> row_buffer_;
  std::unique_ptr<WavFile> wav_;
};

}  // namespace

bool is_video_path(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".mp4" || extension == ".mkv" || extension == ".webm" || extension == ".mov";
}

void write_png(const std::filesystem::path& path, const uint32_t* pixels, int32_t width,
               int32_t height, int32_t scale, std::vector<uint8_t>& row_buffer) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    throw CaptureError("cannot write " + path.string() + ": " + std::strerror(errno));
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    throw CaptureError("cannot write " + path.string());
  }
  const int32_t out_width = width * scale;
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
  if (is_video_path(settings_.path)) {
    output_ = std::make_unique<VideoOutput>(settings_.path, kScreenWidth, kScreenHeight,
                                            settings_.scale, clock_.fps(), sound);
  } else {
    output_ = std::make_unique<FolderOutput>(settings_.path, settings_.scale, sound);
  }
  terminal_ = isatty(STDERR_FILENO) != 0;
  started_ = wall_seconds();
}

CaptureDisplay::~CaptureDisplay() {
  if (clock_.presents() > 0) report(clock_.presents() - 1, true);
}

void CaptureDisplay::finish() { output_->finish(); }

void CaptureDisplay::on_frame(int64_t n, const uint32_t* pixels) {
  // The sound that plays while frame n is shown, up to where frame n + 1
  // begins; rendered for every frame so that the music keeps its place.
  sound_.clear();
  if (settings_.sound != nullptr) {
    settings_.sound->render_until(frame_start_sample(n + 1, clock_.fps()), sound_);
  }
  if (!at_start_) at_start_ = reached_();
  if (at_start_ && n >= settings_.first_frame &&
      (settings_.last_frame < 0 || n <= settings_.last_frame)) {
    output_->write(n, pixels, width(), height(), sound_);
    ++written_;
  }
  report(n, false);
}

// A progress line: in place on a terminal, a few times a second.
void CaptureDisplay::report(int64_t n, bool last) {
  if (!terminal_ && !last) return;
  const double now = wall_seconds();
  if (!last && now - last_report_ < 0.2) return;
  last_report_ = now;
  const double elapsed = std::max(now - started_, 1e-9);
  std::fprintf(stderr, "%sframe %lld  show time %.2f s  %.1f frames/s%s",
               terminal_ ? "\r" : "", static_cast<long long>(n),
               static_cast<double>(n) / clock_.fps(), static_cast<double>(n + 1) / elapsed,
               last ? "\n" : "");
  std::fflush(stderr);
}

}  // namespace vesk
