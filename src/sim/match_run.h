#pragma once
// Plays one simulated match: a world of its own, seeded, stepped at the fixed
// frame time for the match's seconds of game time, offline. Bots take all
// twelve seats, or the autopilot takes seat 0 as a player would. Nothing is
// shared with any other match, so matches may run on any thread, in any order.

#include <cstdint>

#include "sim/match_record.h"

namespace sim {

// Level samples over match time, in seconds.
constexpr double kLevelSampleSeconds = 10;

struct MatchOrder {
  int match = 0;
  uint64_t seed = 1;
  double seconds = 300;
  bool withPlayer = false;
};

// The seed of match `index` of a run seeded with runSeed: well mixed, so that
// runs with nearby seeds share no matches, and below 2^53, so that every JSON
// reader keeps it exact. `torvane --headless --seed` replays a match with a player.
uint64_t matchSeed(uint64_t runSeed, int index);

// Throws std::runtime_error when the match cannot be set up.
MatchRecord playMatch(const MatchOrder& order);

}  // namespace sim
