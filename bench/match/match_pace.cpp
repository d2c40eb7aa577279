// How fast a whole headless match runs: a seeded ten-minute offline match,
// bots and autopilot fighting, the human dying and playing again, stepped at
// the fixed frame. Prints game seconds per CPU second of this process and its
// peak resident memory, beside the targets (150 times real time on one core,
// 64 MB).
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "app/session.h"

namespace {

constexpr double kDefaultSeconds = 600;
constexpr double kTargetFactor = 150;
constexpr double kTargetMegabytes = 64;

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

double peakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : kDefaultSeconds;
  app::SessionOptions options;
  options.seed = 1;
  double before = cpuSeconds();
  app::Session session(options);
  auto frames = static_cast<long>(seconds / engine::Time::kFixedFrame + 0.5);
  for (long f = 0; f < frames; ++f) session.step();
  double cpu = cpuSeconds() - before;
  double factor = seconds / cpu;
  std::printf("match of %.0f game seconds: %.2f CPU seconds, %.0fx real time (target >= %.0fx)\n", seconds, cpu, factor,
              kTargetFactor);
  std::printf("peak resident memory: %.1f MB (target <= %.0f MB)\n", peakMegabytes(), kTargetMegabytes);
  return 0;
}
