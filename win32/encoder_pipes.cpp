// ffmpeg on Windows: ffmpeg.exe found on PATH, fed through two named pipes.
// A Windows program inherits handles, not descriptor numbers, so ffmpeg's
// pipe:3 and pipe:4 have nothing to read; a named pipe it opens as a plain
// file, one per stream, and overlapped writes keep feeding whichever stream
// it takes while it waits for the other.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "capture/capture_display.h"
#include "capture/encoder_pipes.h"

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

class NamedPipes final : public EncoderPipes {
 public:
  ~NamedPipes() override {
    close_streams(false);
    if (process_ != nullptr) CloseHandle(process_);
    if (messages_ != nullptr) CloseHandle(messages_);
  }

  void start(const EncoderSettings& settings, const std::filesystem::path& file) {
    static std::atomic<int> counter{0};
    const std::wstring stem = L"\\\\.\\pipe\\vesk-" + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(counter++);
    if ((settings.width > 0 && !video_.open(stem + L"-picture")) ||
        (settings.sound && !audio_.open(stem + L"-sound"))) {
      const DWORD error = GetLastError();
      throw CaptureError("cannot make a pipe for ffmpeg: " + system_message(error));
    }

    EncoderStreams streams;
    streams.picture = narrow(video_.name);
    streams.sound = narrow(audio_.name);
    streams.file = file;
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
      messages_ = nullptr;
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
      throw CaptureError("cannot start ffmpeg (" + system_message(error) +
                         "); a video capture needs ffmpeg.exe on PATH");
    }
    CloseHandle(process.hThread);
    process_ = process.hProcess;
  }

  Taken exchange(const uint8_t* picture, size_t picture_size, const uint8_t* sound,
                 size_t sound_size) override {
    Taken taken;
    bool moved = false;
    if (!video_.settle(moved, taken.picture)) broken("ffmpeg stopped taking the picture");
    if (!audio_.settle(moved, taken.sound)) broken("ffmpeg stopped taking the sound");
    // What a finished write took is no longer to be written.
    picture += taken.picture;
    picture_size -= taken.picture;
    sound += taken.sound;
    sound_size -= taken.sound;
    if (video_.connected && !video_.busy() && picture_size > 0 &&
        !video_.start_write(picture, picture_size)) {
      broken("ffmpeg stopped taking the picture");
    }
    if (audio_.connected && !audio_.busy() && sound_size > 0 &&
        !audio_.start_write(sound, sound_size)) {
      broken("ffmpeg stopped taking the sound");
    }
    if (moved) return taken;
    HANDLE waits[3];
    DWORD count = 0;
    if (video_.busy()) waits[count++] = video_.overlapped.hEvent;
    if (audio_.busy()) waits[count++] = audio_.overlapped.hEvent;
    waits[count++] = process_;
    const DWORD woke = WaitForMultipleObjects(count, waits, FALSE, 100);
    // The encoder's end, or nothing finished within the wait.
    taken.idle = woke == WAIT_OBJECT_0 + count - 1 || woke == WAIT_TIMEOUT;
    return taken;
  }

  // At the end, everything is in the pipes: ffmpeg reads it to the end, then
  // finds each stream closed.
  void close_streams(bool complete) override {
    for (PipeStream* stream : {&video_, &audio_}) {
      if (complete && stream->handle != INVALID_HANDLE_VALUE) FlushFileBuffers(stream->handle);
      stream->close();
    }
  }

  long read_messages(char* buffer, size_t size) override {
    if (messages_ == nullptr) return -1;
    DWORD available = 0;
    if (!PeekNamedPipe(messages_, nullptr, 0, nullptr, &available, nullptr)) {
      CloseHandle(messages_);
      messages_ = nullptr;
      return -1;
    }
    if (available == 0) return 0;
    DWORD n = 0;
    if (!ReadFile(messages_, buffer, std::min<DWORD>(available, static_cast<DWORD>(size)), &n,
                  nullptr)) {
      return 0;
    }
    return static_cast<long>(n);
  }

  // An anonymous pipe cannot be waited on: the encoder's end can.
  void wait(int ms) override {
    if (process_ == nullptr) {
      Sleep(static_cast<DWORD>(ms));
      return;
    }
    WaitForSingleObject(process_, static_cast<DWORD>(ms));
  }

  std::optional<Exit> reap() override {
    if (process_ == nullptr || WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) {
      return std::nullopt;
    }
    DWORD status = 0;
    GetExitCodeProcess(process_, &status);
    CloseHandle(process_);
    process_ = nullptr;
    return Exit{status == 0, "status " + std::to_string(status)};
  }

  bool running() const override { return process_ != nullptr; }

  void kill() override {
    if (process_ == nullptr) return;
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, INFINITE);
    CloseHandle(process_);
    process_ = nullptr;
  }

 private:
  [[noreturn]] static void broken(const char* what) {
    throw Broken{what, system_message(GetLastError())};
  }

  PipeStream video_;
  PipeStream audio_;
  HANDLE process_ = nullptr;
  HANDLE messages_ = nullptr;
};

}  // namespace

std::unique_ptr<EncoderPipes> start_encoder(const EncoderSettings& settings,
                                            const std::filesystem::path& file) {
  auto pipes = std::make_unique<NamedPipes>();
  pipes->start(settings, file);
  return pipes;
}

}  // namespace vesk
