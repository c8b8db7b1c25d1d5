// The command line that ffmpeg is started with, and the life of the file it
// makes: the same on every platform.
#include "capture/encoder_arguments.h"

#include <bit>
#include <string>

#include "capture/sound_track.h"

namespace vesk {

namespace {

// The filters from the raw picture to what the encoder takes: one conversion
// to BT.709 limited range, the same matrix and range that the stream's tags
// state, so that every player shows the colours the PNG frames have; pixels
// repeated; bars around them for a video site's frame. A lossless video keeps
// the RGB pixels as they are.
std::string picture_filters(const EncoderSettings& s) {
  const FrameSize frame = video_frame(s.video_size);
  const int32_t scale = frame.width > 0 ? even_fit_scale(frame, s.width, s.height) : s.scale;
  std::string filters;
  auto add = [&filters](const std::string& filter) {
    filters += (filters.empty() ? "" : ",") + filter;
  };
  const bool lossless = s.quality == Quality::lossless;
  const bool high = s.quality == Quality::high;
  // In 4:4:4, or at an even scale, where every 2 x 2 block is one pixel, the
  // colour of each pixel comes from that pixel alone, taken by point. Then
  // converting before repeating gives the very same picture, and converts
  // each pixel once instead of once for each of its copies and the bars (at
  // 1080p the conversion was most of what ffmpeg spent outside the encoder).
  // Otherwise neighbours are averaged, at the size the encoder takes.
  const bool colour_of_one_pixel = scale % 2 == 0 || high;
  const std::string convert =
      std::string("scale=out_color_matrix=bt709:out_range=tv:flags=") +
      (colour_of_one_pixel ? "neighbor+accurate_rnd" : "bicubic+accurate_rnd+full_chroma_int");
  const std::string format = high ? "format=yuv444p" : "format=yuv420p";
  const bool convert_first = !lossless && colour_of_one_pixel;
  if (convert_first) {
    add(convert);
    add("format=yuv444p");
  }
  if (scale > 1) {
    add("scale=iw*" + std::to_string(scale) + ":ih*" + std::to_string(scale) + ":flags=neighbor");
  }
  if (convert_first && !high) add(format);
  if (frame.width > 0) {
    // Centred on even offsets, so that the chroma's 2 x 2 blocks stay
    // aligned with the pixels' blocks.
    const int32_t x = (frame.width - s.width * scale) / 2 / 2 * 2;
    const int32_t y = (frame.height - s.height * scale) / 2 / 2 * 2;
    add("pad=" + std::to_string(frame.width) + ":" + std::to_string(frame.height) + ":" +
        std::to_string(x) + ":" + std::to_string(y) + ":black");
  }
  if (lossless || convert_first) return filters;
  add(convert);
  add(format);
  return filters;
}

void add_encoders(const EncoderSettings& s, std::vector<std::string>& a) {
  const std::string extension = lower_extension(s.path);
  const bool picture = s.width > 0;
  if (!picture) {
    // The sound track alone, in FLAC.
    a.insert(a.end(), {"-c:a", "flac"});
    return;
  }
  if (s.quality == Quality::lossless) {
    // FFV1 as archives keep video: every frame whole, each slice with its
    // checksum; the sound in FLAC.
    a.insert(a.end(), {"-c:v", "ffv1", "-level", "3", "-g", "1", "-slices", "4", "-slicecrc", "1"});
    if (s.sound) a.insert(a.end(), {"-c:a", "flac"});
    return;
  }
  a.insert(a.end(), {"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709",
                     "-color_range", "tv"});
  const bool high = s.quality == Quality::high;
  if (extension == ".webm") {
    a.insert(a.end(), {"-c:v", "libvpx-vp9", "-crf", "20", "-b:v", "0", "-deadline", "good",
                       "-cpu-used", "4", "-row-mt", "1"});
    if (s.sound) a.insert(a.end(), {"-c:a", "libopus", "-b:a", "160k"});
    return;
  }
  // veryfast: at this quality as small as slower presets for these
  // pictures, at less than half their time. High: 4:4:4 and close to the
  // encoder's lossless end, for a site that encodes it again.
  a.insert(a.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", high ? "6" : "16"});
  // Matroska keeps no record of AAC's start-up delay, which would put the
  // sound 23 ms behind the picture; Opus carries its own.
  if (s.sound && extension == ".mkv") {
    a.insert(a.end(), {"-c:a", "libopus", "-b:a", high ? "256k" : "160k"});
  } else if (s.sound) {
    a.insert(a.end(), {"-c:a", "aac", "-b:a", high ? "320k" : "192k"});
  }
}

}  // namespace

std::vector<std::string> encoder_arguments(const EncoderSettings& s,
                                           const EncoderStreams& streams) {
  const bool little = std::endian::native == std::endian::little;
  const bool picture = s.width > 0;
  std::vector<std::string> a = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",
                                "-y"};
  // Raw inputs need no probing; probing one would wait for data that comes
  // only as the other is taken.
  const std::vector<std::string> no_probe = {"-probesize", "32", "-analyzeduration", "0"};
  if (picture) {
    a.insert(a.end(), no_probe.begin(), no_probe.end());
    // The sound comes in packets of 4096 samples, and ffmpeg takes no
    // picture past the sound it has: its queue of pictures holds the frames
    // of two such packets besides the encoder's own delay, or at high rates
    // the sound of the frames still waiting would never reach it.
    const int64_t picture_queue =
        64 + (2 * 4096 * static_cast<int64_t>(s.fps) + kMusicRate - 1) / kMusicRate;
    // 0x00RRGGBB words: B, G, R, 0 in memory on a little-endian machine.
    a.insert(a.end(), {"-f", "rawvideo", "-pixel_format", little ? "bgr0" : "0rgb",
                       "-video_size", std::to_string(s.width) + "x" + std::to_string(s.height),
                       "-framerate", std::to_string(s.fps), "-thread_queue_size",
                       std::to_string(picture_queue), "-i", streams.picture});
  }
  if (s.sound) {
    a.insert(a.end(), no_probe.begin(), no_probe.end());
    // ffmpeg opens its inputs one after the other, and reading the stream
    // information of the sound takes a whole packet of it, 4096 samples,
    // before it takes any more picture: above some 80 frames a second that
    // is more sound than the frames in the picture's pipe bring, and both
    // sides would wait for ever. The raw sound needs no such reading.
    a.push_back("-nofind_stream_info");
    a.insert(a.end(), {"-f", little ? "s16le" : "s16be", "-ar", std::to_string(kMusicRate), "-ac",
                       "2", "-thread_queue_size", "1024", "-i",
                       streams.sound});
  }
  if (picture) {
    a.insert(a.end(), {"-map", "0:v"});
    if (const std::string filters = picture_filters(s); !filters.empty()) {
      a.insert(a.end(), {"-vf", filters});
    }
  }
  if (s.sound) a.insert(a.end(), {"-map", picture ? "1:a" : "0:a"});
  add_encoders(s, a);
  // The same show gives the same file: no dates, no encoder versions.
  a.insert(a.end(), {"-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact",
                     "-map_metadata", "-1"});
  const std::string extension = lower_extension(s.path);
  // The index first, so that players and upload sites can start at once.
  if (extension == ".mp4" || extension == ".mov") a.insert(a.end(), {"-movflags", "+faststart"});
  const char* format = extension == ".webm"   ? "webm"
                       : extension == ".mkv"  ? "matroska"
                       : extension == ".mov"  ? "mov"
                       : extension == ".flac" ? "flac"
                                              : "mp4";
  // "file:" keeps a path that starts with '-' or holds a ':' a plain file name.
  const std::filesystem::path& file = streams.file.empty() ? s.path : streams.file;
  a.insert(a.end(), {"-f", format, "file:" + file.string()});
  return a;
}

UnfinishedVideo::UnfinishedVideo(const std::filesystem::path& path) : path_(path) {
  std::error_code error;
  const bool exists = std::filesystem::exists(path, error);
  writing_ = path;
  if (!exists || std::filesystem::is_regular_file(path, error)) {
    writing_ += ".part";
    replacing_ = exists;
  }
}

// An empty file is no video.
std::string UnfinishedVideo::put_in_place() {
  if (writing_ == path_) return "";
  std::error_code error;
  if (std::filesystem::file_size(writing_, error) == 0 || error) {
    return "ffmpeg ended without making " + path_.string();
  }
  std::filesystem::rename(writing_, path_, error);
  if (error) return "cannot put the video in place at " + path_.string() + ": " + error.message();
  in_place_ = true;
  return "";
}

bool UnfinishedVideo::remove() {
  if (in_place_ || writing_ == path_) return false;
  std::error_code error;
  return std::filesystem::remove(writing_, error);
}

std::string UnfinishedVideo::abandon_note() const {
  if (writing_ == path_ || in_place_) return "";
  return replacing_ ? "; the earlier " + path_.string() + " is left as it was"
                    : "; the unfinished video was removed";
}

}  // namespace vesk
