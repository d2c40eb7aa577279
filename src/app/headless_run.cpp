#include "app/headless_run.h"

#include <chrono>
#include <thread>

#include "app/match_table.h"
#include "app/session.h"
#include "engine/application.h"

namespace app {

namespace {
// A run without --seconds still ends, so scripts and tests never hang.
constexpr double kDefaultSeconds = 60;
// Banking takes three seconds a fill; a run that has not banked after this much more game time ends anyway.
constexpr double kBankingSeconds = 300;

std::shared_ptr<std::FILE> openTrace(const std::string& file) {
  return std::shared_ptr<std::FILE>(std::fopen(file.c_str(), "w"), [](std::FILE* f) {
    if (f) std::fclose(f);
  });
}

// Steps until the first peer's clock reaches `until` or `done` holds. Against
// a real server the frames keep to the wall clock, so that the handshake, the
// other processes and their timers meet this peer's time. False when a
// pilot refused its menu plan.
template <class Done>
bool stepUntil(Session& session, double until, bool paced, Done done) {
  engine::World& first = session.peer(0);
  const auto started = std::chrono::steady_clock::now() - std::chrono::duration<double>(first.time().timeExact());
  while (first.time().timeExact() + 1e-9 < until && !done() && !engine::quitRequested(first)) {
    if (paced) std::this_thread::sleep_until(started + std::chrono::duration<double>(first.time().timeExact()));
    session.step();
    if (!session.refusal().empty()) return false;
  }
  return true;
}

void logRunEnd(Session& session) {
  for (size_t i = 0; i < session.peerCount(); ++i) {
    engine::World& world = session.peer(i);
    char summary[160];
    std::snprintf(summary, sizeof summary, "run ended: %d frames, %.3f s of game time, scene %s",
                  world.time().frameCount(), world.time().timeExact(), world.activeSceneName().c_str());
    world.log().info(summary);
  }
}
}  // namespace

int runHeadless(const Options& options, std::FILE* out) {
  SessionOptions so;
  so.peers = options.peers;
  so.seed = options.seed;
  so.unlockAll = options.unlockAll;
  so.server = options.server;
  so.prefsFile = options.prefsFile.empty() ? engine::Prefs::defaultPath().string() : options.prefsFile;
  so.log = out;
  so.menu = options.menu;
  if (!options.traceFile.empty()) {
    so.trace = openTrace(options.traceFile);
    if (!so.trace) {
      std::fprintf(stderr, "torvane: cannot write the trace file %s\n", options.traceFile.c_str());
      return 2;
    }
  }
  Session session(so);
  if (!session.ready()) return 2;

  const double seconds = options.seconds > 0 ? options.seconds : kDefaultSeconds;
  const bool paced = !options.server.empty();
  bool carriedOut = stepUntil(session, seconds, paced, [] { return false; });
  if (carriedOut && options.menu.bank) {
    session.finishByBanking();
    const double deadline = session.peer(0).time().timeExact() + kBankingSeconds;
    carriedOut = stepUntil(session, deadline, paced, [&] { return session.finished(); });
    if (carriedOut && !session.finished()) session.peer(0).log().warning("--bank: banking had not ended; the run ends anyway");
  }
  if (!carriedOut) {
    session.peer(0).log().error(session.refusal());
    std::fprintf(stderr, "torvane: %s\n", session.refusal().c_str());
    return kRefusedExitCode;
  }

  session.saveAll();
  logRunEnd(session);
  printMatchTable(session.peer(0), out);
  return 0;
}

}  // namespace app
