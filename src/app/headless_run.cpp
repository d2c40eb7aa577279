#include "app/headless_run.h"

#include <chrono>
#include <thread>

#include "app/match_summary.h"
#include "app/match_table.h"
#include "app/run_setup.h"
#include "app/session.h"
#include "engine/application.h"

namespace app {

namespace {
// A run without --seconds still ends, so scripts and tests never hang.
constexpr double kDefaultSeconds = 60;
// Banking takes three seconds a fill; a run that has not banked after this much more game time ends anyway.
constexpr double kBankingSeconds = 300;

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

bool writeSummary(const MatchSummary& summary, const std::string& file) {
  if (file.empty()) return true;
  std::FILE* f = std::fopen(file.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "torvane: cannot write the summary file %s\n", file.c_str());
    return false;
  }
  std::string text = summary.toJson().dump(2) + "\n";
  bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && written;
}
}  // namespace

int runHeadless(const Options& options, std::FILE* out) {
  std::optional<SessionOptions> so = sessionOptionsFor(options, out);
  if (!so) return 2;
  Session session(*so);
  if (!session.ready()) return 2;
  MatchSummary summary(session.peer(0));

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
  summary.print(out);
  return writeSummary(summary, options.summaryFile) ? 0 : 2;
}

}  // namespace app
