/*
 * Parses the options and runs the simulation, or exits with the parser's code without them.
 */
#include <unistd.h>

#include <cstdio>

#include "sim/sim_options.h"
#include "sim/sim_program.h"

int main(int argc, char** argv) {
  int exitCode = 0;
  auto options = sim::parseSimOptions(argc, argv, exitCode);
  if (!options) return exitCode;
  return sim::runSim(*options, stderr, ::isatty(STDERR_FILENO) != 0);
}
