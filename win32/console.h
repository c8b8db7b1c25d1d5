#pragma once
// The Windows console. The program is built as a window program, so that
// double-clicking it opens no console; run from a terminal it writes its
// messages there. Its command line arrives as UTF-8, as on Linux, and Ctrl+C
// or closing the console are requests to stop.

#include <atomic>
#include <string>
#include <vector>

namespace vesk {

// Standard output and error to the console of the program that started this
// one, where they are not redirected already; without one, nothing changes.
void attach_parent_console();

// The command line, program name first, each argument as UTF-8.
std::vector<std::string> utf8_arguments();

// The first Ctrl+C or Ctrl+Break stores `interrupt` in `stop`, closing the
// console (or logging off) stores `terminate`; a second request ends the
// program at once with status 128 + its number.
void catch_console_stop_requests(std::atomic<int>& stop, int interrupt, int terminate);

}  // namespace vesk
