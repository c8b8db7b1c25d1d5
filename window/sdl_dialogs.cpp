#include "window/sdl_dialogs.h"

#include <SDL.h>

#include <cstdio>

#if defined(__linux__)
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#endif

namespace vesk {

#if defined(__linux__)

namespace {

// SDL shows the box from a process of its own, forked by the calling thread,
// and waits for it whatever signal comes. A watcher beside it takes that
// process down once a stop is asked for, which ends SDL's wait.
class BoxWatcher {
 public:
  BoxWatcher(const std::atomic<int>& stop_signal)
      : stop_signal_(stop_signal), caller_(gettid()), thread_([this] { watch(); }) {}
  ~BoxWatcher() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    while (!done_) {
      if (stop_signal_.load(std::memory_order_relaxed) != 0) {
        end_box();
        return;
      }
      changed_.wait_for(lock, std::chrono::milliseconds(50));
    }
  }

  // The children the calling thread has made: only the box's, while it waits.
  void end_box() const {
    std::ifstream children("/proc/self/task/" + std::to_string(caller_) + "/children");
    pid_t child = 0;
    while (children >> child) kill(child, SIGKILL);
  }

  const std::atomic<int>& stop_signal_;
  const pid_t caller_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace

#endif

void SdlDialogs::error(const char* caption, const char* message) {
  std::fprintf(stderr, "%s: %s\n", caption, message);
  std::fflush(stderr);
  if (stop_signal_ != nullptr && stop_signal_->load() != 0) return;
#if defined(__linux__)
  if (stop_signal_ != nullptr) {
    BoxWatcher watcher(*stop_signal_);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, message, nullptr);
    return;
  }
#endif
  // Without a display the box cannot be shown; the line above has said it.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, message, nullptr);
}

}  // namespace vesk
