// How fast a whole headless match runs: a seeded ten-minute offline match,
// bots and autopilot fighting, the human dying and playing again, stepped at
// the fixed frame. Prints game seconds per CPU second of this process and its
// peak resident memory, beside the Bullet floor of the same match: the same
// run in a child process, whose bodies a bare Bullet world mirrors and steps
// (only those steps are counted), so the floor's work never enters this
// process's figures. The floor is given twice: with our pair rule (the same
// contacts as the match) and with Bullet's default pairs.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/session.h"
#include "common/bullet_floor.h"
#include "physics/physics_world.h"

namespace {

constexpr double kDefaultSeconds = 600;
constexpr double kTargetOfFloor = 0.85;
constexpr double kTargetMegabytes = 12;

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

double residentMegabytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  long size = 0, resident = 0;
  if (statm) {
    if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double peakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

long framesOf(double seconds) { return static_cast<long>(seconds / engine::Time::kFixedFrame + 0.5); }

// The floor's seconds for the whole match, run in a child and sent back on a pipe.
double floorSeconds(double seconds, bench::BulletFloor::Pairs pairs) {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    app::SessionOptions options;
    options.seed = 1;
    app::Session session(options);
    engine::World& world = session.peer(0);
    long f = 0;
    // Made once the game made its physics server, so that the systems keep their order.
    for (; f < framesOf(seconds) && !world.findSystem<physics::PhysicsWorld>(); ++f) session.step();
    auto made = std::make_unique<bench::BulletFloor>(world, pairs);
    bench::BulletFloor& floor = *made;
    world.addSystem(std::move(made));
    for (; f < framesOf(seconds); ++f) session.step();
    double spent = floor.seconds();
    ssize_t written = write(fds[1], &spent, sizeof spent);
    _exit(written == sizeof spent ? 0 : 1);
  }
  close(fds[1]);
  double spent = 0;
  if (read(fds[0], &spent, sizeof spent) != sizeof spent) spent = 0;
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "the floor run failed (status %d)\n", status);
  return spent;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : kDefaultSeconds;
  double programOnly = residentMegabytes();  // the program and its libraries, before any world
  double floor = floorSeconds(seconds, bench::BulletFloor::Pairs::Ours);
  double defaultsFloor = floorSeconds(seconds, bench::BulletFloor::Pairs::BulletDefaults);
  app::SessionOptions options;
  options.seed = 1;
  double before = cpuSeconds();
  app::Session session(options);
  for (long f = 0; f < framesOf(seconds); ++f) session.step();
  double cpu = cpuSeconds() - before;
  double factor = seconds / cpu;
  double floorFactor = floor > 0 ? seconds / floor : 0;
  std::printf("match of %.0f game seconds: %.2f CPU seconds, %.0fx real time\n", seconds, cpu, factor);
  std::printf("Bullet floor of the same match: %.2f seconds, %.0fx real time; the match runs at %.2f of it (target >= %.2f)\n",
              floor, floorFactor, floorFactor > 0 ? factor / floorFactor : 0, kTargetOfFloor);
  double defaultsFactor = defaultsFloor > 0 ? seconds / defaultsFloor : 0;
  std::printf("  with Bullet's default pairs instead of ours: %.2f seconds, %.0fx real time; the match at %.2f of it\n",
              defaultsFloor, defaultsFactor, defaultsFactor > 0 ? factor / defaultsFactor : 0);
  double peak = peakMegabytes();
  std::printf("peak resident memory: %.1f MB, of which %.1f MB the program before its world: %.1f MB for the world (target <= %.0f MB)\n",
              peak, programOnly, peak - programOnly, kTargetMegabytes);
  return 0;
}
