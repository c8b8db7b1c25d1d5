// Writes the show's music, assets/music.xm, from nothing but this program.
// Usage: vesk-make-music OUTPUT.xm
#include <cstdio>
#include <exception>
#include <vector>

#include "tools/music/score.h"

// Returns 2 for wrong usage and 1 when composing or writing fails.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.xm\n", argv[0]);
    return 2;
  }
  try {
    // The whole module is built in memory before the output is opened, so an exception here leaves
    // an existing file untouched.
    const std::vector<uint8_t> bytes = music::write_xm(music::compose());
    FILE* file = std::fopen(argv[1], "wb");
    // fclose is checked too, because buffered bytes may fail only when flushed.
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
      std::perror(argv[1]);
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    return 1;
  }
  return 0;
}
