#pragma once
// A run without a window: fixed frame time, seeded, and the program plays by itself.

#include <cstdio>

#include "app/match_outcome.h"
#include "app/options.h"

namespace app {

// Runs the game as the options say, writes its log to out and what went
// wrong to err; a run of several peers ends with one line per peer saying
// whether it played or why it was never seated. Returns the exit code: 0
// when a peer played, kNoMatchExitCode when none could, 2 for options that
// could not be applied.
int runHeadless(const Options& options, std::FILE* out, std::FILE* err = stderr);

}  // namespace app
