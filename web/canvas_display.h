#pragma once
// The show on the page's canvas: each present puts the frame on it, takes the
// keys pressed on the page and then gives the browser its turn until the next
// pass is due.

#include <cstdint>
#include <vector>

#include "base/display.h"
#include "base/pacer.h"

namespace vesk {

class CanvasDisplay final : public Display {
 public:
  explicit CanvasDisplay(int32_t fps) : pacer_(fps) {}
  ~CanvasDisplay() override { close(); }

  int32_t open(const char* name, int32_t width, int32_t height) override;
  int32_t present(const uint32_t* pixels) override;
  void close() override;

  bool is_open() const { return open_; }

 private:
  void take_keys();

  Pacer pacer_;
  std::vector<uint32_t> rgba_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool open_ = false;
};

}  // namespace vesk
