#pragma once
// The show on the page's canvas: each present puts the frame on it and takes
// the keys pressed on the page since the last one. The pacing is the loop's.

#include <cstdint>
#include <vector>

#include "base/display.h"

namespace vesk {

class CanvasDisplay final : public Display {
 public:
  CanvasDisplay() = default;
  ~CanvasDisplay() override { close(); }

  int32_t open(const char* name, int32_t width, int32_t height) override;
  int32_t present(const uint32_t* pixels) override;
  void close() override;

  bool is_open() const { return open_; }

 private:
  void take_keys();

  std::vector<uint32_t> rgba_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool open_ = false;
};

}  // namespace vesk
