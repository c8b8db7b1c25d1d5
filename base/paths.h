#pragma once
// Paths as the command line gives them (UTF-8 text) and files opened by path,
// alike on every platform: Windows keeps its paths in wide characters, where a
// plain char string would be read in the system's legacy code page.

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace vesk {

inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
  const std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(path.c_str(), wide_mode.c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

// A descriptor that writes a new file (made, or emptied), not passed on to
// programs this one starts.
inline int create_file_descriptor(const std::filesystem::path& path) {
#ifdef _WIN32
  return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
#else
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
#endif
}

// Writes at an offset without moving the descriptor's position, as pwrite()
// does; the bytes written, or -1.
inline long long write_at(int fd, const void* data, size_t size, long long offset) {
#ifdef _WIN32
  const long long here = _lseeki64(fd, 0, SEEK_CUR);
  if (here < 0 || _lseeki64(fd, offset, SEEK_SET) < 0) return -1;
  const int written = _write(fd, data, static_cast<unsigned>(size));
  if (_lseeki64(fd, here, SEEK_SET) < 0) return -1;
  return written;
#else
  return pwrite(fd, data, size, offset);
#endif
}

}  // namespace vesk
