#pragma once
// A run without a window: fixed frame time, seeded, and the program plays by itself.

#include <cstdio>

#include "app/options.h"

namespace app {

// Runs the game as the options say and writes its log to out. Returns the exit code.
int runHeadless(const Options& options, std::FILE* out);

}  // namespace app
