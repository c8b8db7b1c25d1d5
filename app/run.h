#pragma once
// Puts the show together with the platform parts the command line asks for,
// and plays it.

#include <cstdint>

#include "app/options.h"

namespace vesk {

// The program's exit status.
int32_t play(const Options& options);

// The whole program: parse, then play (or help, version, a complaint).
int32_t run_program(int argc, char** argv);

}  // namespace vesk
