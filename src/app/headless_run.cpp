#include "app/headless_run.h"

#include <chrono>
#include <thread>

#include "app/match_summary.h"
#include "app/match_table.h"
#include "app/run_setup.h"
#include "app/session.h"
#include "net/network.h"
#include "engine/application.h"

namespace app {

namespace {
// A run without --seconds still ends, so scripts and tests never hang.
constexpr double kDefaultSeconds = 60;
// Banking takes three seconds a fill; a run that has not banked after this much more game time ends anyway.
constexpr double kBankingSeconds = 300;

// Whether a peer talks to a room server over a real network, where the
// handshake, the other processes and their timers keep the wall clock.
bool onARealNetwork(Session& session) {
  if (session.loopback()) return false;
  for (size_t i = 0; i < session.peerCount(); ++i) {
    const net::RoomClient& room = session.peer(i).system<net::Network>().client();
    if (!room.isOffline() && room.state() != net::RoomClient::State::Disconnected) return true;
  }
  return false;
}

// Whether no peer has a match to play any more: every one that is there failed.
bool noPeerCanPlay(Session& session) {
  for (size_t i = 0; i < session.peerCount(); ++i)
    if (session.alive(i) && !session.outcome(i).failed()) return false;
  return true;
}

// A peer was seated, or is in a match at the end (a short run may end before
// the seat comes): the run played.
bool anyPeerPlayed(Session& session) {
  for (size_t i = 0; i < session.peerCount(); ++i) {
    if (!session.alive(i)) continue;
    const MatchOutcome& outcome = session.outcome(i);
    if (outcome.seated() || (outcome.started() && !outcome.failed())) return true;
  }
  return false;
}

// Whether every peer that played lost its connection during the match: a
// server that went away mid-match, told apart from a run that played to its end.
bool everyPlayerLostItsConnection(Session& session) {
  bool any = false;
  for (size_t i = 0; i < session.peerCount(); ++i) {
    if (!session.alive(i) || !session.outcome(i).seated()) continue;
    if (!session.outcome(i).lostDuringMatch()) return false;
    any = true;
  }
  return any;
}

// Steps until the first peer's clock reaches `until`, `done` holds or no
// peer has a match to play any more. On a real network the frames keep to the wall
// clock from the moment the peer goes online; offline they run as fast as
// they can. False when a pilot refused its menu plan.
template <class Done>
bool stepUntil(Session& session, double until, Done done) {
  engine::World& first = session.peer(0);
  using Clock = std::chrono::steady_clock;
  auto base = Clock::now();
  bool paced = false;
  while (first.time().timeExact() + 1e-9 < until && !done() && !noPeerCanPlay(session) &&
         !engine::quitRequested(first)) {
    const bool online = onARealNetwork(session);
    if (online && !paced) base = Clock::now() - std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(first.time().timeExact()));
    paced = online;
    if (paced) std::this_thread::sleep_until(base + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(first.time().timeExact())));
    session.step();
    if (!session.refusal().empty()) return false;
  }
  return true;
}

// Why the run played no match: the first peer's reason it was never seated.
std::string noMatchReason(Session& session, double seconds) {
  for (size_t i = 0; i < session.peerCount(); ++i) {
    if (!session.alive(i)) continue;
    const MatchOutcome& outcome = session.outcome(i);
    if (outcome.failed()) return outcome.failure();
    if (outcome.stillConnecting())
      return "no match had started when the run ended after " + std::to_string(static_cast<int>(seconds)) +
             " s: still on the way into one";
  }
  return "no peer was seated";
}

// One line per peer of a run of several; a single peer's says only what
// went wrong after it played (a run that played no match says why itself).
void reportOutcomes(Session& session, double seconds, std::FILE* out) {
  for (size_t i = 0; i < session.peerCount(); ++i) {
    if (!session.alive(i)) continue;
    const MatchOutcome& outcome = session.outcome(i);
    if (session.peerCount() == 1 && !(outcome.seated() && outcome.failed())) continue;
    std::fprintf(out, "torvane: peer %zu: %s\n", i + 1, outcome.report(seconds).c_str());
  }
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

int runHeadless(const Options& options, std::FILE* out, std::FILE* err) {
  std::optional<SessionOptions> so = sessionOptionsFor(options, out, err);
  if (!so) return 2;
  Session session(*so);
  if (!session.ready()) return 2;
  MatchSummary summary(session.peer(0));

  const double seconds = options.seconds > 0 ? options.seconds : kDefaultSeconds;
  bool carriedOut = stepUntil(session, seconds, [] { return false; });
  if (carriedOut && options.menu.bank) {
    session.finishByBanking();
    const double deadline = session.peer(0).time().timeExact() + kBankingSeconds;
    carriedOut = stepUntil(session, deadline, [&] { return session.finished(); });
    if (carriedOut && !session.finished()) session.peer(0).log().warning("--bank: banking had not ended; the run ends anyway");
  }
  if (!carriedOut) {
    session.peer(0).log().error(session.refusal());
    std::fprintf(err, "torvane: %s\n", session.refusal().c_str());
    return kRefusedExitCode;
  }
  const double played = session.peer(0).time().timeExact();
  if (!anyPeerPlayed(session)) {
    session.saveAll();
    if (session.peerCount() > 1) reportOutcomes(session, played, out);
    std::fprintf(err, "torvane: no match: %s\n", noMatchReason(session, seconds).c_str());
    return kNoMatchExitCode;
  }

  session.saveAll();
  logRunEnd(session);
  reportOutcomes(session, played, out);
  printMatchTable(session.peer(0), out);
  summary.print(out);
  if (!summary.writeFile(options.summaryFile, err)) return 2;
  return everyPlayerLostItsConnection(session) ? kConnectionLostExitCode : 0;
}

}  // namespace app
