// torvane: the game program.
#include <cstdio>

#include "app/headless_run.h"
#include "app/options.h"

int main(int argc, char** argv) {
  int exitCode = 0;
  auto options = app::parseOptions(argc, argv, exitCode);
  if (!options) return exitCode;
  if (!options->headless) {
    std::fprintf(stdout, "torvane: this build has no window yet; running headless instead\n");
    options->headless = true;
  }
  return app::runHeadless(*options, stdout);
}
