#pragma once
// The session a run of the program plays, from its options: the same for
// the headless run and the window.

#include <cstdio>
#include <optional>

#include "app/options.h"
#include "app/session.h"

namespace app {

// The seed of a window run: the one --seed asked for, else a fresh one from
// the system's entropy, said on `out` so that the player can play that world
// again. Headless runs keep their seed (1 unless asked), one run to the byte.
uint64_t chooseWindowSeed(const Options& options, std::FILE* out);

// Nothing when the trace file cannot be written, or the folder of the summary
// or the screenshot cannot be made (said on `err`).
std::optional<SessionOptions> sessionOptionsFor(const Options& options, std::FILE* log, std::FILE* err = stderr);

}  // namespace app
