#pragma once
// Command-line options of the balance simulator.

#include <cstdint>
#include <optional>
#include <string>

namespace sim {

struct SimOptions {
  int matches = 100;
  double seconds = 300;
  int jobs = 1;
  uint64_t seed = 1;
  std::string out = "sim-out";
  bool withPlayer = false;
  std::string from;  // report on this matches.jsonl instead of playing matches
};

// Parses argv. On --help or an error, returns nothing and sets exitCode
// (0 for help, else CLI11's code) after printing.
std::optional<SimOptions> parseSimOptions(int argc, char** argv, int& exitCode);

}  // namespace sim
