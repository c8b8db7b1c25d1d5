/*
 * Writes the frames of a chosen range as PNG files and keeps a progress line on stderr. The base
 * class gets the last frame needed, and on_frame() saves a frame if it lies in the range, then
 * reports it. The clock is read again in the destructor for the closing line, so it must outlive
 * the display.
 */
#include "display/capture_display.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace vesk {

namespace {

double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The earlier of the two limits, where a negative one means no limit: 100 and 50 give 50, -1 and
// 50 give 50, and two negatives stay negative.
int64_t last_wanted(const CaptureSettings& s) {
  if (s.last_frame < 0) return s.end_frame;
  if (s.end_frame < 0) return s.last_frame;
  return std::min(s.last_frame, s.end_frame);
}

}  // namespace

void write_png(const std::filesystem::path& path, const uint32_t* pixels, int32_t width,
               int32_t height, int32_t scale, std::vector<uint8_t>& row_buffer) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    throw CaptureError("cannot write " + path.string() + ": " + std::strerror(errno));
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // An error inside libpng jumps back to this test, so the cleanup below serves every later png
  // call. The row buffer belongs to the caller, so the jump skips no destructor for it.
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
      // At scale 2 the pixel 0x102030 becomes the bytes 10 20 30 10 20 30; the top byte is
      // dropped.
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
  // Closing flushes what stdio still buffers, so a full disk may show only here.
  if (std::fclose(file) != 0) {
    throw CaptureError("cannot write " + path.string() + ": " + std::strerror(errno));
  }
}

// The base is initialised before settings is moved from, so it still sees the keys and limits.
CaptureDisplay::CaptureDisplay(CaptureClock& clock, CaptureSettings settings)
    : OfflineDisplay(clock, settings.keys, last_wanted(settings)),
      clock_(clock),
      settings_(std::move(settings)) {
  std::error_code error;
  std::filesystem::create_directories(settings_.folder, error);
  if (error || !std::filesystem::is_directory(settings_.folder)) {
    throw CaptureError("cannot create the folder " + settings_.folder.string() + ": " +
                       (error ? error.message() : "not a folder"));
  }
  terminal_ = isatty(STDERR_FILENO) != 0;
  started_ = wall_seconds();
}

CaptureDisplay::~CaptureDisplay() {
  if (clock_.presents() > 0) report(clock_.presents() - 1, true);
}

void CaptureDisplay::on_frame(int64_t n, const uint32_t* pixels) {
  if (n >= settings_.first_frame && (settings_.last_frame < 0 || n <= settings_.last_frame)) {
    char name[32];
    // Five digits is a minimum: frame 7 gives frame-00007.png, while 123456 keeps all six.
    std::snprintf(name, sizeof name, "frame-%05lld.png", static_cast<long long>(n));
    write_png(settings_.folder / name, pixels, width(), height(), settings_.scale, row_buffer_);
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
  // The floor avoids a division by zero. Frames count from 0, so frame 49 after 10 s is 50 frames,
  // or 5.0 frames/s.
  const double elapsed = std::max(now - started_, 1e-9);
  std::fprintf(stderr, "%sframe %lld  show time %.2f s  %.1f frames/s%s",
               terminal_ ? "\r" : "", static_cast<long long>(n),
               static_cast<double>(n) / clock_.fps(), static_cast<double>(n + 1) / elapsed,
               last ? "\n" : "");
  std::fflush(stderr);
}

}  // namespace vesk
