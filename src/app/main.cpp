// torvane: the game program.
#include <cstdio>
#include <string>

#include "app/headless_run.h"
#include "app/options.h"
#include "app/window_run.h"

// Parses the options, then tries a window unless a headless run was asked for. When no window
// opens, the run goes on headless, except with --screenshot, which ends with exit code 2.
int main(int argc, char** argv) {
  int exitCode = 0;
  auto options = app::parseOptions(argc, argv, exitCode);
  if (!options) return exitCode;
  if (!options->headless) {
    std::string why;
    if (app::runWindowed(*options, stdout, why, exitCode)) return exitCode;
    if (!options->screenshot.empty()) {
      std::fprintf(stderr, "torvane: no window for --screenshot: %s\n", why.c_str());
      return 2;
    }
    std::fprintf(stdout, "torvane: no display to open a window on (%s); playing headless instead\n", why.c_str());
    options->headless = true;
  }
  return app::runHeadless(*options, stdout);
}
