// Whether a screenshot shows a picture: finds rows TOP..BOTTOM-1 of a
// frame (binary PPM) anywhere in a screenshot (binary PPM), exactly.
//   find_picture SCREEN.ppm FRAME.ppm TOP BOTTOM
// Prints the position found and exits 0; exits 1 when it is not there.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

bool read_ppm(const char* path, Image& image) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  in >> magic >> image.width >> image.height >> maximum;
  in.get();
  if (!in || magic != "P6" || maximum != 255) return false;
  image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
  in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
  return static_cast<size_t>(in.gcount()) == image.rgb.size();
}

}  // namespace

int main(int argc, char** argv) {
  Image screen, frame;
  if (argc != 5 || !read_ppm(argv[1], screen) || !read_ppm(argv[2], frame)) {
    std::fprintf(stderr, "usage: find_picture SCREEN.ppm FRAME.ppm TOP BOTTOM (binary PPM, 8 bits)\n");
    return 2;
  }
  const int top = std::atoi(argv[3]);
  const int bottom = std::atoi(argv[4]);
  const size_t row = static_cast<size_t>(frame.width) * 3;
  for (int y = 0; y + (bottom - top) <= screen.height; ++y) {
    for (int x = 0; x + frame.width <= screen.width; ++x) {
      bool same = true;
      for (int r = top; r < bottom && same; ++r) {
        const uint8_t* s = &screen.rgb[(static_cast<size_t>(y + r - top) * screen.width + x) * 3];
        same = std::memcmp(s, &frame.rgb[static_cast<size_t>(r) * row], row) == 0;
      }
      if (same) {
        std::printf("%d %d\n", x, y - top);
        return 0;
      }
    }
  }
  return 1;
}
