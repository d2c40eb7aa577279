#pragma once
// The simulator's run: play the matches (or read them), write matches.jsonl
// and the report into the output folder, and tell on `err` how it went.

#include <cstdio>

#include "sim/sim_options.h"

namespace sim {

// Exit code: 0 done, 1 a match failed, 2 a file could not be read or written.
int runSim(const SimOptions& options, std::FILE* err, bool terminal);

}  // namespace sim
