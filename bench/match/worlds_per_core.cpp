// How many match worlds one core steps in real time side by side: N seeded
// headless matches (bots and autopilot, each its own world) stepped one
// frame each in turn at the fixed frame of 1/60 s. After a warm-up, the game
// time of all of them over the processor time spent is the number of worlds
// the core keeps in real time. Beside it, in the same run, the same N matches again
// with a Bullet floor on each (only the floors' steps are counted): the
// worlds a core would hold if a world cost only its Bullet work. Also the
// resident memory per world, read before the floors are made.
//
//   bench_worlds_per_core [worlds=250] [warm-up seconds=10] [timed seconds=20]
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "app/session.h"
#include "common/bullet_floor.h"
#include "physics/physics_world.h"

namespace {

constexpr double kTargetWorlds = 250;
constexpr double kTargetMegabytes = 12;

double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

// Processor time of this thread (the floors count theirs alike), so that
// other programs sharing the core do not count.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

long framesOf(double seconds) { return static_cast<long>(seconds / engine::Time::kFixedFrame + 0.5); }

std::vector<std::unique_ptr<app::Session>> makeMatches(int count) {
  std::vector<std::unique_ptr<app::Session>> matches;
  for (int i = 0; i < count; ++i) {
    app::SessionOptions options;
    options.seed = static_cast<uint64_t>(i + 1);
    matches.push_back(std::make_unique<app::Session>(options));
  }
  return matches;
}

void stepAll(std::vector<std::unique_ptr<app::Session>>& matches, long frames) {
  for (long f = 0; f < frames; ++f)
    for (auto& m : matches) m->step();
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 250;
  double warmUp = argc > 2 ? std::atof(argv[2]) : 10;
  double timed = argc > 3 ? std::atof(argv[3]) : 20;
  double before = residentMegabytes();
  double perWorld = 0, worlds = 0;
  {
    auto matches = makeMatches(count);
    stepAll(matches, framesOf(warmUp));
    double start = threadSeconds();
    stepAll(matches, framesOf(timed));
    double wall = threadSeconds() - start;
    worlds = count * timed / wall;
    perWorld = (residentMegabytes() - before) / count;
    std::printf("%d worlds: %.1f game seconds each in %.1f s of processor time: %.0f worlds in real time on one core (target >= %.0f)\n",
                count, timed, wall, worlds, kTargetWorlds);
    std::printf("resident memory per world: %.1f MB (target <= %.0f MB)\n", perWorld, kTargetMegabytes);
  }
  auto matches = makeMatches(count);
  // Each floor is made once its game made the physics server, so that the systems keep their order.
  for (auto& m : matches)
    while (!m->peer(0).findSystem<physics::PhysicsWorld>()) m->step();
  std::vector<bench::BulletFloor*> floors;
  for (auto& m : matches) floors.push_back(&m->peer(0).system<bench::BulletFloor>());
  stepAll(matches, framesOf(warmUp));
  for (auto* floor : floors) floor->reset();
  stepAll(matches, framesOf(timed));
  double floorSeconds = 0;
  for (auto* floor : floors) floorSeconds += floor->seconds();
  double floorWorlds = count * timed / floorSeconds;
  std::printf("Bullet floor of the same worlds: %.2f s of steps, %.0f worlds in real time; the match holds %.2f of it\n",
              floorSeconds, floorWorlds, worlds / floorWorlds);
  return 0;
}
