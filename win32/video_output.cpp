// A capture into one video (or the sound track alone) on Windows: ffmpeg.exe found on PATH, fed through
// two named pipes. A Windows program inherits handles, not descriptor
// numbers, so ffmpeg's pipe:3 and pipe:4 have nothing to read; a named pipe
// it opens as a plain file, one per stream, and overlapped writes keep
// feeding whichever stream it takes while it waits for the other. As on
// Linux, a writer thread feeds it beside the show and gives up on an encoder
// that ends early or takes nothing for too long, with its last error line.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_display.h"
#include "capture/frame_slots.h"
#include "capture/sound_track.h"
#include "capture/encoder_arguments.h"

namespace vesk {

namespace {

std::wstring wide(const std::string& text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// The pipes' names are plain ASCII.
std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::string system_message(DWORD error) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(error);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '.' || message.back() == ' ')) {
    message.pop_back();
  }
  return message;
}

// One argument as the C runtime's command-line parser reads it back.
std::wstring command_line_argument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') out.append(2 * backslashes + 1, L'\\');
    else out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  out += L'"';
  return out;
}

double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One stream's named pipe, written with overlapped writes.
struct PipeStream {
  std::wstring name;
  HANDLE handle = INVALID_HANDLE_VALUE;
  OVERLAPPED overlapped{};
  bool connecting = false;
  bool connected = false;
  bool writing = false;
  std::vector<uint8_t> in_flight;  // what the pending write sends

  bool open(const std::wstring& pipe_name) {
    name = pipe_name;
    handle = CreateNamedPipeW(name.c_str(),
                              PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED |
                                  FILE_FLAG_FIRST_PIPE_INSTANCE,
                              PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 1 << 20,
                              0, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (ConnectNamedPipe(handle, &overlapped)) {
      connected = true;
    } else if (GetLastError() == ERROR_PIPE_CONNECTED) {
      connected = true;
    } else if (GetLastError() == ERROR_IO_PENDING) {
      connecting = true;
    } else {
      return false;
    }
    return true;
  }

  // Whether the last connect or write is done; false on a broken pipe.
  bool settle(bool& moved, size_t& written) {
    if (!connecting && !writing) return true;
    DWORD n = 0;
    if (!GetOverlappedResult(handle, &overlapped, &n, FALSE)) {
      if (GetLastError() == ERROR_IO_INCOMPLETE) return true;
      connecting = writing = false;
      return false;
    }
    if (connecting) {
      connecting = false;
      connected = true;
    } else {
      writing = false;
      written = n;
      moved = true;
    }
    return true;
  }

  // Starts writing up to a megabyte of data; false on a broken pipe.
  bool start_write(const uint8_t* data, size_t size) {
    const size_t chunk = std::min<size_t>(size, 1 << 20);
    in_flight.assign(data, data + chunk);
    ResetEvent(overlapped.hEvent);
    if (WriteFile(handle, in_flight.data(), static_cast<DWORD>(chunk), nullptr, &overlapped) ||
        GetLastError() == ERROR_IO_PENDING) {
      writing = true;
      return true;
    }
    return false;
  }

  bool busy() const { return connecting || writing; }

  void close() {
    if (handle != INVALID_HANDLE_VALUE) {
      if (busy()) {
        CancelIoEx(handle, &overlapped);
        DWORD n = 0;
        GetOverlappedResult(handle, &overlapped, &n, TRUE);
        connecting = writing = false;
      }
      CloseHandle(handle);
    }
    if (overlapped.hEvent != nullptr) CloseHandle(overlapped.hEvent);
    handle = INVALID_HANDLE_VALUE;
    overlapped.hEvent = nullptr;
  }
};

class PipedVideoOutput final : public CaptureOutput {
 public:
  explicit PipedVideoOutput(const EncoderSettings& settings)
      : path_(settings.path), file_(settings.path), width_(settings.width),
        height_(settings.height), timeout_(settings.timeout), picture_(settings.width > 0),
        sound_(settings.sound),
        slots_(3, static_cast<size_t>(settings.width) * static_cast<size_t>(settings.height),
               static_cast<size_t>(2 * (kMusicRate / settings.fps + 1))) {
    const std::filesystem::path& path = settings.path;
    const std::filesystem::path folder = path.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder)) {
      throw CaptureError("cannot write " + path.string() + ": no folder " + folder.string());
    }
    static std::atomic<int> counter{0};
    const std::wstring stem = L"\\\\.\\pipe\\vesk-" + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(counter++);
    if ((picture_ && !video_.open(stem + L"-picture")) ||
        (sound_ && !audio_.open(stem + L"-sound"))) {
      const DWORD error = GetLastError();
      close_encoder(true);
      throw CaptureError("cannot make a pipe for ffmpeg: " + system_message(error));
    }

    // The video is made beside its place and renamed into it once ffmpeg has
    // finished it without a word of complaint, as on every platform.
    EncoderStreams streams;
    streams.picture = narrow(video_.name);
    streams.sound = narrow(audio_.name);
    streams.file = file_.writing();
    std::wstring command;
    for (const std::string& argument : encoder_arguments(settings, streams)) {
      if (!command.empty()) command += L' ';
      command += command_line_argument(wide(argument));
    }

    // What ffmpeg says goes to a pipe of ours; it reads nothing else.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE message_write = nullptr;
    if (!CreatePipe(&messages_, &message_write, &inherit, 0)) {
      const DWORD error = GetLastError();
      close_encoder(true);
      throw CaptureError("cannot make a pipe for ffmpeg: " + system_message(error));
    }
    SetHandleInformation(messages_, HANDLE_FLAG_INHERIT, 0);
    HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    startup.hStdOutput = nothing;
    startup.hStdError = message_write;
    PROCESS_INFORMATION process{};
    // No console window of its own, and out of the console's Ctrl+C: the show
    // ends the capture and lets the encoder close the file.
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                       &process);
    const DWORD error = GetLastError();
    CloseHandle(message_write);
    if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
    if (!started) {
      close_encoder(true);
      throw CaptureError("cannot start ffmpeg (" + system_message(error) +
                         "); a video capture needs ffmpeg.exe on PATH");
    }
    CloseHandle(process.hThread);
    process_ = process.hProcess;
    last_progress_ = now_seconds();
    writer_ = std::thread([this] { feed(); });
  }

  ~PipedVideoOutput() override {
    slots_.abort();
    stop_writer();
    close_encoder(false);
    file_.remove();
  }

  void write(int64_t, const uint32_t* pixels, int32_t width, int32_t height,
             const std::vector<int16_t>& sound) override {
    // A sound file takes no picture.
    if (picture_ && (width != width_ || height != height_)) {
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

  void finish() override {
    if (finished_) return;
    finished_ = true;
    slots_.close();
    stop_writer();
    std::lock_guard lock(failure_mutex_);
    if (!failure_.empty()) throw CaptureError(failure_);
  }

  std::string abandon() override {
    discard();
    return file_.abandon_note();
  }

  void discard() override {
    finished_ = true;
    slots_.abort();
    stop_writer();
    close_encoder(true);
    file_.remove();
  }

 private:
  struct Failure {
    std::string message;
  };

  void stop_writer() {
    if (writer_.joinable()) writer_.join();
  }

  // On the writer thread: every frame in order, then the end of the streams,
  // then the encoder's own end.
  void feed() {
    try {
      while (FrameSlots::Slot* slot = slots_.take()) {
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
      // Everything is in the pipes: ffmpeg reads it to the end, then finds
      // each stream closed.
      flush_and_close(video_);
      flush_and_close(audio_);
      last_progress_ = now_seconds();
      while (process_ != nullptr) {
        read_messages();
        if (WaitForSingleObject(process_, 100) == WAIT_OBJECT_0) {
          DWORD status = 0;
          GetExitCodeProcess(process_, &status);
          CloseHandle(process_);
          process_ = nullptr;
          read_messages();
          if (status != 0) {
            throw Failure{"ffmpeg could not complete " + path_.string() + " (status " +
                          std::to_string(status) + ")" + encoder_said()};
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

  void flush_and_close(PipeStream& stream) {
    if (stream.handle == INVALID_HANDLE_VALUE) return;
    FlushFileBuffers(stream.handle);
    stream.close();
  }

  // Sends the picture, and whatever sound is waiting, as the encoder takes
  // them; with no picture, the waiting sound alone. Returns with no write
  // of the picture pending, as its memory goes back to the show.
  void send(const uint8_t* video, size_t size) {
    size_t sent = 0;
    auto sound_waiting = [&] { return sound_ && sound_sent_ < sound_pending_.size(); };
    while (sent < size || video_.busy() || (size == 0 && (sound_waiting() || audio_.busy()))) {
      bool moved = false;
      size_t written = 0;
      if (picture_ && !video_.settle(moved, written)) fail_now("ffmpeg stopped taking the picture");
      sent += written;
      written = 0;
      if (sound_ && !audio_.settle(moved, written)) fail_now("ffmpeg stopped taking the sound");
      sound_sent_ += written;
      if (video_.connected && !video_.busy() && sent < size &&
          !video_.start_write(video + sent, size - sent)) {
        fail_now("ffmpeg stopped taking the picture");
      }
      if (sound_ && audio_.connected && !audio_.busy() && sound_waiting() &&
          !audio_.start_write(sound_pending_.data() + sound_sent_,
                              sound_pending_.size() - sound_sent_)) {
        fail_now("ffmpeg stopped taking the sound");
      }
      read_messages();
      const double now = now_seconds();
      if (moved) {
        last_progress_ = now;
        continue;
      }
      HANDLE waits[3];
      DWORD count = 0;
      if (video_.busy()) waits[count++] = video_.overlapped.hEvent;
      if (audio_.busy()) waits[count++] = audio_.overlapped.hEvent;
      waits[count++] = process_;
      const DWORD woke = WaitForMultipleObjects(count, waits, FALSE, 100);
      if (woke == WAIT_OBJECT_0 + count - 1 || woke == WAIT_TIMEOUT) {
        // Nothing taken: an encoder that has ended, or one that takes
        // nothing more (a full disk, a stopped process), ends the capture.
        fail_if_ended();
        // An encoder that has said an error and then takes nothing will not
        // take anything more: no need to wait out the whole limit.
        if (!last_message_.empty() && now - last_progress_ > std::min(timeout_, 2.0)) {
          throw Failure{"ffmpeg stopped taking the frames for " + path_.string() + encoder_said()};
        }
        if (now_seconds() - last_progress_ > timeout_) {
          throw Failure{"ffmpeg took nothing for " +
                        std::to_string(static_cast<int>(std::lround(timeout_))) +
                        " s while making " + path_.string() + encoder_said()};
        }
      }
    }
  }

  [[noreturn]] void fail_now(const std::string& what) {
    const DWORD error = GetLastError();
    // An encoder that has gone away usually said why: give it a moment.
    for (int i = 0; i < 20 && process_ != nullptr; ++i) {
      fail_if_ended();
      Sleep(50);
    }
    throw Failure{what + " for " + path_.string() + " (" + system_message(error) + ")" +
                  encoder_said()};
  }

  void fail_if_ended() {
    if (process_ == nullptr || WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) return;
    DWORD status = 0;
    GetExitCodeProcess(process_, &status);
    CloseHandle(process_);
    process_ = nullptr;
    read_messages();
    throw Failure{"ffmpeg ended before " + path_.string() + " was complete (status " +
                  std::to_string(status) + ")" + encoder_said()};
  }

  void read_messages() {
    char buffer[4096];
    while (messages_ != nullptr) {
      DWORD available = 0;
      if (!PeekNamedPipe(messages_, nullptr, 0, nullptr, &available, nullptr)) {
        CloseHandle(messages_);
        messages_ = nullptr;
        break;
      }
      if (available == 0) break;
      DWORD n = 0;
      if (!ReadFile(messages_, buffer, std::min<DWORD>(available, sizeof buffer), &n, nullptr) ||
          n == 0) {
        break;
      }
      last_progress_ = now_seconds();
      for (DWORD i = 0; i < n; ++i) {
        const char c = buffer[i];
        if (c == '\n' || c == '\r') {
          if (!message_line_.empty()) last_message_ = message_line_;
          message_line_.clear();
        } else if (message_line_.size() < 400) {
          message_line_ += c;
        }
      }
    }
    if (messages_ == nullptr && !message_line_.empty()) {
      last_message_ = message_line_;
      message_line_.clear();
    }
  }

  std::string encoder_said() const { return last_message_.empty() ? "" : ": " + last_message_; }

  void close_encoder(bool kill_now) {
    video_.close();
    audio_.close();
    if (process_ != nullptr) {
      if (kill_now) TerminateProcess(process_, 1);
      const double start = now_seconds();
      while (WaitForSingleObject(process_, 50) != WAIT_OBJECT_0) {
        read_messages();
        if (now_seconds() - start > timeout_) {
          TerminateProcess(process_, 1);
          WaitForSingleObject(process_, INFINITE);
          break;
        }
      }
      CloseHandle(process_);
      process_ = nullptr;
    }
    if (messages_ != nullptr) {
      read_messages();
      if (messages_ != nullptr) CloseHandle(messages_);
      messages_ = nullptr;
    }
  }

  std::filesystem::path path_;  // where the video goes
  UnfinishedVideo file_;
  int32_t width_;
  int32_t height_;
  double timeout_;
  bool picture_;
  bool sound_;
  PipeStream video_;
  PipeStream audio_;
  HANDLE process_ = nullptr;
  HANDLE messages_ = nullptr;
  std::string message_line_;
  std::string last_message_;
  std::vector<uint8_t> sound_pending_;
  size_t sound_sent_ = 0;
  double last_progress_ = 0.0;
  FrameSlots slots_;
  std::thread writer_;
  mutable std::mutex failure_mutex_;
  std::string failure_;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<CaptureOutput> make_video_output(const EncoderSettings& settings) {
  return std::make_unique<PipedVideoOutput>(settings);
}

}  // namespace vesk
