/*
 * Fits a window program to the terminal it was started from: it reopens unusable output streams on
 * the parent's console, converts the command line to UTF-8 and turns console events into stop
 * requests. The event handler reaches the caller's atomic through file-level globals, so that
 * atomic must outlive the handler's use.
 */
#include "win32/console.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

namespace vesk {

namespace {

bool usable(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

std::string utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The size counts the terminating null, so "abc" gives 4 and the string holds 3; 1 is an empty
  // text and 0 a failure.
  if (size <= 1) return {};
  std::string out(static_cast<size_t>(size - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

std::atomic<int>* g_stop = nullptr;
int g_interrupt = 0;
int g_terminate = 0;

BOOL WINAPI on_console_event(DWORD event) {
  int request = 0;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: request = g_interrupt; break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: request = g_terminate; break;
    default: return FALSE;
  }
  int earlier = 0;
  // Only a stop still at 0 takes the request; otherwise the program exits, with 130 for a request
  // of 2.
  if (!g_stop->compare_exchange_strong(earlier, request)) ExitProcess(128 + request);
  // The interrupt and terminate numbers must differ, or Ctrl+C would wait here too.
  if (request == g_terminate) {
    // The system ends the program as soon as this returns (or a few seconds
    // later regardless): hold on while the show comes to its end.
    for (;;) Sleep(1000);
  }
  return TRUE;
}

}  // namespace

void attach_parent_console() {
  const bool out = usable(STD_OUTPUT_HANDLE);
  const bool error = usable(STD_ERROR_HANDLE);
  if (out && error) return;  // redirected, or a console program's own
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;  // double-clicked
  if (!out) std::freopen("CONOUT$", "w", stdout);
  if (!error) std::freopen("CONOUT$", "w", stderr);
  // Messages quote paths as UTF-8.
  SetConsoleOutputCP(CP_UTF8);
}

std::vector<std::string> utf8_arguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(utf8(wide[i]));
  LocalFree(wide);
  if (arguments.empty()) arguments.push_back("vesk");
  return arguments;
}

void catch_console_stop_requests(std::atomic<int>& stop, int interrupt, int terminate) {
  // Set before the handler is registered, since it runs on a thread of its own.
  g_stop = &stop;
  g_interrupt = interrupt;
  g_terminate = terminate;
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace vesk
