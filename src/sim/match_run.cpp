/*
 * Derives a match's seed and plays the match through. A recorder is wired into a new session, the
 * session is stepped until the game clock reaches the ordered seconds, and the finished record is
 * stamped with the order's values.
 */
#include "sim/match_run.h"

#include <stdexcept>

#include "app/match_summary.h"
#include "app/session.h"
#include "engine/splitmix.h"
#include "sim/match_recorder.h"

namespace sim {

namespace {
constexpr uint64_t kExactInJson = (uint64_t{1} << 53) - 1;
constexpr double kTimeSlack = 1e-9;  // game time adds up frames; this absorbs its rounding
}  // namespace

uint64_t matchSeed(uint64_t runSeed, int index) {
  uint64_t state = runSeed ^ (static_cast<uint64_t>(index) * 0xD1B54A32D192ED03ull);
  engine::splitmix64(state);
  return engine::splitmix64(state) & kExactInJson;
}

MatchRecord playMatch(const MatchOrder& order) {
  MatchRecorder recorder(kLevelSampleSeconds);  // outlives the session it listens to
  app::SessionOptions options;
  options.seed = order.seed;
  options.watchOnly = !order.withPlayer;
  // The trace listener goes in before the session is built; watch has to wait until there is a
  // world.
  options.traceListener = recorder.listener();
  app::Session session(options);
  if (!session.ready()) throw std::runtime_error("match " + std::to_string(order.match) + " could not be set up");
  engine::World& world = session.peer(0);
  recorder.watch(world);
  app::MatchSummary summary(world);
  while (world.time().timeExact() + kTimeSlack < order.seconds) {
    // One step may pass several sample times, hence the inner loop, which catches up on each of
    // them.
    session.step();
    while (recorder.nextSample() <= world.time().timeExact() + kTimeSlack) recorder.sampleLevels(world);
  }
  MatchRecord record = recorder.finish(summary.seats(), world.time().timeExact());
  record.seconds = order.seconds;  // the clock may stop a rounding error past it
  record.match = order.match;
  record.seed = order.seed;
  record.withPlayer = order.withPlayer;
  return record;
}

}  // namespace sim
