// A stand-in for ffmpeg in the video capture's tests, built for Linux and for
// Windows alike: it takes the picture and the sound from the inputs that the
// capture names (pipe:N descriptors on Linux, named pipes on Windows), both at
// once as ffmpeg does, and keeps what it received beside the output path
// (a video is made under NAME.part and renamed to NAME once whole, so the
// notes go beside NAME):
//   PATH        the raw picture stream
//   NAME.sound  the raw sound stream
//   NAME.args   its arguments, one a line, with the inputs' names and the
//               output's path left out
// A capture on either system must hand it the very same bytes. An output
// named refused.* it refuses, with a message and status 1.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

std::FILE* open_input(const std::string& name) {
  if (name.rfind("pipe:", 0) == 0) {
#ifdef _WIN32
    return nullptr;  // Windows programs inherit no descriptors beyond 0..2
#else
    return fdopen(std::atoi(name.c_str() + 5), "rb");
#endif
  }
  return std::fopen(name.c_str(), "rb");
}

// Copies an input to a file to its end; false when either fails.
bool drain(std::FILE* in, const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (in == nullptr || out == nullptr) return false;
  std::vector<char> buffer(1 << 16);
  size_t n;
  bool ok = true;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) {
    ok = ok && std::fwrite(buffer.data(), 1, n, out) == n;
  }
  std::fclose(in);
  return std::fclose(out) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> inputs;
  std::string output;
  std::string arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i > 1 && std::string(argv[i - 1]) == "-i") {
      inputs.push_back(a);
      arguments += "INPUT\n";
    } else if (a.rfind("file:", 0) == 0) {
      output = a.substr(5);
      arguments += "file:OUTPUT\n";
    } else {
      arguments += a + "\n";
    }
  }
  if (output.empty() || inputs.empty() || inputs.size() > 2) {
    std::fprintf(stderr, "stand-in: no output, or not one or two inputs\n");
    return 3;
  }
  // An output named refused.* is refused, as ffmpeg refuses what it cannot
  // write: it says so and ends without reading anything.
  if (output.find("refused.") != std::string::npos) {
    std::fprintf(stderr, "stand-in: refused %s\n", output.c_str());
    return 1;
  }
  std::string name = output;
  if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) name.resize(name.size() - 5);
  std::FILE* args = std::fopen((name + ".args").c_str(), "wb");
  if (args == nullptr) {
    std::fprintf(stderr, "stand-in: cannot write %s.args\n", name.c_str());
    return 4;
  }
  std::fputs(arguments.c_str(), args);
  std::fclose(args);

  // The picture's input first, then the sound's, as ffmpeg opens them.
  std::FILE* picture = open_input(inputs[0]);
  bool sound_ok = true;
  std::thread sound;
  if (inputs.size() == 2) {
    sound = std::thread([&] { sound_ok = drain(open_input(inputs[1]), name + ".sound"); });
  }
  const bool picture_ok = drain(picture, output);
  if (sound.joinable()) sound.join();
  if (!picture_ok || !sound_ok) {
    std::fprintf(stderr, "stand-in: could not read %s\n", picture_ok ? "the sound" : "the picture");
    return 5;
  }
  return 0;
}
