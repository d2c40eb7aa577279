#include "app/headless_run.h"

#include <chrono>
#include <thread>

#include "app/match_table.h"
#include "app/run_setup.h"
#include "app/session.h"

namespace app {

namespace {
// A run without --seconds still ends, so scripts and tests never hang.
constexpr double kDefaultSeconds = 60;
}  // namespace

int runHeadless(const Options& options, std::FILE* out) {
  std::optional<SessionOptions> so = sessionOptionsFor(options, out);
  if (!so) return 2;
  Session session(*so);
  if (!session.ready()) return 2;

  double seconds = options.seconds > 0 ? options.seconds : kDefaultSeconds;
  engine::World& first = session.peer(0);
  // Against a real server the frames keep to the wall clock, so that the
  // handshake, the other processes and their timers meet this peer's time.
  const bool paced = !options.server.empty();
  const auto started = std::chrono::steady_clock::now();
  while (first.time().timeExact() + 1e-9 < seconds) {
    if (paced) std::this_thread::sleep_until(started + std::chrono::duration<double>(first.time().timeExact()));
    session.step();
  }

  session.saveAll();
  for (size_t i = 0; i < session.peerCount(); ++i) {
    engine::World& world = session.peer(i);
    char summary[160];
    std::snprintf(summary, sizeof summary, "run ended: %d frames, %.3f s of game time, scene %s",
                  world.time().frameCount(), world.time().timeExact(), world.activeSceneName().c_str());
    world.log().info(summary);
  }
  printMatchTable(first, out);
  return 0;
}

}  // namespace app
