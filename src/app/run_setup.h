#pragma once
// The session a run of the program plays, from its options: the same for
// the headless run and the window.

#include <cstdio>
#include <optional>

#include "app/options.h"
#include "app/session.h"

namespace app {

// Nothing when the trace file cannot be written (said on `err`).
std::optional<SessionOptions> sessionOptionsFor(const Options& options, std::FILE* log, std::FILE* err = stderr);

}  // namespace app
