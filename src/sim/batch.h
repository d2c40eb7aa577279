#pragma once
// Runs a batch of seeded matches on a number of threads, one world per match,
// and hands their lines out in match order, so the output is the same
// whatever the number of threads.

#include <cstdint>
#include <functional>
#include <string>

namespace sim {

struct BatchOptions {
  int matches = 100;
  double seconds = 300;
  int jobs = 1;
  uint64_t seed = 1;
  bool withPlayer = false;
};

struct BatchOutcome {
  int done = 0;       // matches whose lines were handed out
  std::string error;  // why the batch stopped early; "" when it ran to the end
};

// `line` receives match i's line before match i + 1's, on the calling thread;
// `progress` hears how many are done after every one.
BatchOutcome runBatch(const BatchOptions& options, const std::function<void(const std::string& line)>& line,
                      const std::function<void(int done)>& progress);

}  // namespace sim
