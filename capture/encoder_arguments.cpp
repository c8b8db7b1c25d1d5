// The command line that ffmpeg is started with, the same on every platform.
#include "capture/video_output.h"

#include <bit>
#include <cctype>
#include <string>

#include "capture/sound_track.h"

namespace vesk {

namespace {

std::string lower_extension(const std::filesystem::path& path) {
  std::string e = path.extension().string();
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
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
                     "pipe:" + std::to_string(kEncoderVideoInput)});
  if (sound) {
    a.insert(a.end(), no_probe.begin(), no_probe.end());
    a.insert(a.end(), {"-f", little ? "s16le" : "s16be", "-ar", std::to_string(kMusicRate), "-ac",
                       "2", "-thread_queue_size", "1024", "-i",
                       "pipe:" + std::to_string(kEncoderSoundInput)});
  }
  a.insert(a.end(), {"-map", "0:v"});
  if (sound) a.insert(a.end(), {"-map", "1:a"});
  // Pixels repeated first, then one conversion to BT.709 limited-range
  // 4:2:0, the same matrix and range that the stream's tags state, so that
  // every player shows the colours the PNG frames have.
  std::string filters;
  if (scale > 1) {
    filters = "scale=iw*" + std::to_string(scale) + ":ih*" + std::to_string(scale) +
              ":flags=neighbor,";
  }
  filters += "scale=out_color_matrix=bt709:out_range=tv:flags=bicubic+accurate_rnd+full_chroma_int,"
             "format=yuv420p";
  a.insert(a.end(), {"-vf", filters, "-color_primaries", "bt709", "-color_trc", "bt709",
                     "-colorspace", "bt709", "-color_range", "tv"});
  const std::string extension = lower_extension(path);
  if (extension == ".webm") {
    a.insert(a.end(), {"-c:v", "libvpx-vp9", "-crf", "20", "-b:v", "0", "-deadline", "good",
                       "-cpu-used", "4", "-row-mt", "1"});
    if (sound) a.insert(a.end(), {"-c:a", "libopus", "-b:a", "160k"});
  } else {
    // veryfast: at this quality as small as slower presets for these
    // pictures, at less than half their time.
    a.insert(a.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "16"});
    // Matroska keeps no record of AAC's start-up delay, which would put the
    // sound 23 ms behind the picture; Opus carries its own.
    if (sound && extension == ".mkv") a.insert(a.end(), {"-c:a", "libopus", "-b:a", "160k"});
    else if (sound) a.insert(a.end(), {"-c:a", "aac", "-b:a", "192k"});
  }
  // The same show gives the same file: no dates, no encoder versions.
  a.insert(a.end(), {"-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact",
                     "-map_metadata", "-1"});
  // The index first, so that players and upload sites can start at once.
  if (extension == ".mp4" || extension == ".mov") a.insert(a.end(), {"-movflags", "+faststart"});
  const char* format = extension == ".webm"  ? "webm"
                       : extension == ".mkv" ? "matroska"
                       : extension == ".mov" ? "mov"
                                             : "mp4";
  // "file:" keeps a path that starts with '-' or holds a ':' a plain file name.
  a.insert(a.end(), {"-f", format, "file:" + path.string()});
  return a;
}

}  // namespace vesk
