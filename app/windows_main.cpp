// The program on Windows: a window program that still talks to the terminal
// it was started from, with the command line in UTF-8.
#include <string>
#include <vector>

#include "app/run.h"
#include "win32/console.h"

int main() {
  vesk::attach_parent_console();
  std::vector<std::string> arguments = vesk::utf8_arguments();
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return vesk::run_program(static_cast<int>(arguments.size()), argv.data());
}
