#include "capture/video_output.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "capture/sound_track.h"

namespace vesk {

namespace {

double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::unique_ptr<CaptureOutput> make_video_output(const EncoderSettings& settings) {
  return std::make_unique<VideoOutput>(settings);
}

VideoOutput::VideoOutput(const EncoderSettings& settings, const EncoderStart& start)
    : path_(settings.path), file_(settings.path), width_(settings.width), height_(settings.height),
      timeout_(settings.timeout), sound_(settings.sound),
      slots_(3, static_cast<size_t>(settings.width) * static_cast<size_t>(settings.height),
             static_cast<size_t>(2 * (kMusicRate / settings.fps + 1))) {
  const std::filesystem::path& path = settings.path;
  const std::filesystem::path folder = path.parent_path();
  if (!folder.empty() && !std::filesystem::is_directory(folder)) {
    throw CaptureError("cannot write " + path.string() + ": no folder " + folder.string());
  }
  // The video is made beside its place and renamed into it once ffmpeg has
  // finished it without a word of complaint: a file under the name asked for
  // is always whole, and an earlier one stays until then.
  pipes_ = start(settings, file_.writing());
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

// On the writer thread: every frame in order, then the end of the streams,
// then the encoder's own end.
void VideoOutput::feed() {
  try {
    while (FrameSlots::Slot* slot = slots_.take()) {
      // The sound of a frame goes first, so the encoder never waits for it.
      if (sound_) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(slot->sound.data());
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
    pipes_->close_streams(true);
    // The encoder writes the file's end (and with +faststart moves the
    // index to the front); it may say something meanwhile.
    last_progress_ = now_seconds();
    while (pipes_->running()) {
      if (const std::optional<EncoderPipes::Exit> exit = pipes_->reap()) {
        read_messages();
        if (!exit->clean) {
          throw Failure{"ffmpeg could not complete " + path_.string() + " (" + exit->how + ")" +
                        encoder_said()};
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
// them; with no picture, the waiting sound alone. Returns once the encoder
// has all of the picture, as its memory goes back to the show.
void VideoOutput::send(const uint8_t* picture, size_t size) {
  size_t sent = 0;
  auto sound_waiting = [&] { return sound_ && sound_sent_ < sound_pending_.size(); };
  while (sent < size || (size == 0 && sound_waiting())) {
    EncoderPipes::Taken taken;
    try {
      taken = pipes_->exchange(picture + sent, size - sent, sound_pending_.data() + sound_sent_,
                               sound_waiting() ? sound_pending_.size() - sound_sent_ : 0);
    } catch (const EncoderPipes::Broken& broken) {
      fail_now(broken);
    }
    sent += taken.picture;
    sound_sent_ += taken.sound;
    read_messages();
    const double now = now_seconds();
    if (taken.picture > 0 || taken.sound > 0) {
      last_progress_ = now;
    } else if (taken.idle) {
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

[[noreturn]] void VideoOutput::fail_now(const EncoderPipes::Broken& broken) {
  // An encoder that has gone away usually said why: give it a moment.
  for (int i = 0; i < 20 && pipes_->running(); ++i) {
    fail_if_ended();
    watch(50);
  }
  throw Failure{broken.what + " for " + path_.string() + " (" + broken.reason + ")" +
                encoder_said()};
}

// An encoder that has already ended (reaped here) ends the capture, with what
// it said last.
void VideoOutput::fail_if_ended() {
  const std::optional<EncoderPipes::Exit> exit = pipes_->reap();
  if (!exit) return;
  read_messages();
  throw Failure{"ffmpeg ended before " + path_.string() + " was complete (" + exit->how + ")" +
                encoder_said()};
}

// Waits up to `timeout_ms` for the encoder to say something, and keeps it.
void VideoOutput::watch(int timeout_ms) {
  pipes_->wait(timeout_ms);
  read_messages();
}

void VideoOutput::read_messages() {
  char buffer[4096];
  long n;
  while ((n = pipes_->read_messages(buffer, sizeof buffer)) > 0) {
    last_progress_ = now_seconds();
    for (long i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (c == '\n' || c == '\r') {
        if (!message_line_.empty()) last_message_ = message_line_;
        message_line_.clear();
      } else if (message_line_.size() < 400) {
        message_line_ += c;
      }
    }
  }
  // A line the encoder left unended when it went is its last.
  if (n < 0 && !message_line_.empty()) {
    last_message_ = message_line_;
    message_line_.clear();
  }
}

std::string VideoOutput::encoder_said() const {
  return last_message_.empty() ? "" : ": " + last_message_;
}

void VideoOutput::close_encoder(bool kill_now) {
  pipes_->close_streams(false);
  if (kill_now && pipes_->running()) pipes_->kill();
  const double start = now_seconds();
  while (pipes_->running() && !pipes_->reap()) {
    if (now_seconds() - start > timeout_) {
      pipes_->kill();
      break;
    }
    watch(50);
  }
  read_messages();
}

}  // namespace vesk
