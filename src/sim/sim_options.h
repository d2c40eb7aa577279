#pragma once
// Command-line options of the balance simulator.

#include <optional>
#include <string>

#include "sim/batch.h"

namespace sim {

struct SimOptions {
  BatchOptions batch;  // which matches, how long, on how many threads
  std::string out = "sim-out";
  std::string from;  // report on this matches.jsonl instead of playing matches
};

// Parses argv. On --help or an error, returns nothing and sets exitCode
// (0 for help, else CLI11's code) after printing.
std::optional<SimOptions> parseSimOptions(int argc, char** argv, int& exitCode);

}  // namespace sim
