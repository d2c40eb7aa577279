// The cores an idle menu keeps busy: the windowed game on its menu, nobody
// touching it, for N seconds; the process's CPU time (every thread, the
// software renderer's included) over the wall time.
//
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1080x24" build-release/bench/render/bench_idle_menu 20
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/options.h"
#include "app/window_run.h"

namespace {
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
}  // namespace

int main(int argc, char** argv) {
  app::Options options;
  options.seconds = argc > 1 ? std::atof(argv[1]) : 20;
  options.width = 1280;
  options.height = 720;
  options.seedGiven = true;  // one world every time
  const std::filesystem::path prefs = std::filesystem::temp_directory_path() / "bench-idle-menu-prefs.json";
  std::filesystem::remove(prefs);
  options.prefsFile = prefs.string();

  const double cpuBefore = cpuSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  std::string why;
  int exitCode = 0;
  if (!app::runWindowed(options, stdout, why, exitCode)) {
    std::fprintf(stderr, "bench_idle_menu: no window: %s\n", why.c_str());
    return 1;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  const double cpu = cpuSeconds() - cpuBefore;
  std::printf("idle menu at %dx%d: %.1f s of CPU over %.1f s of wall time: %.2f cores\n", options.width,
              options.height, cpu, wall, cpu / wall);
  std::filesystem::remove(prefs);
  return exitCode;
}
