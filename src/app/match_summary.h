#pragma once
// What a run tells at its end (a headless run beside the seat table; --summary
// writes it for a window run too): per seat the
// kills, deaths, best level and the upgrades held at the end, as this peer
// saw them over every life of the run (each return to the menu starts a new
// match, so a seat's count spans all the matches of the run). A death counts
// for the killer's seat as a kill unless nobody else did it (no killer, or a
// fall out of the arena), so the kills add up to the deaths that had a killer.

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "combat/death_news.h"
#include "connection/keys.h"
#include "engine/event.h"
#include "engine/world.h"

namespace app {

struct TimedGrant {
  double t = 0;  // game seconds
  std::string upgrade;
};

struct SeatTally {
  int kills = 0;
  int deaths = 0;
  int falls = 0;  // among the deaths
  int bestLevel = connection::keys::kStartLevel;
  std::vector<TimedGrant> grants;  // over every life in the seat, in order
};

// One seat at the end of a run: its tally and what its unit holds now.
struct SeatResult {
  int seat = 0;
  SeatTally tally;
  std::vector<std::string> upgrades;
};

class MatchSummary {
 public:
  explicit MatchSummary(engine::World& world);

  const std::array<SeatTally, connection::keys::kSeats>& seats() const { return seats_; }
  // The upgrades each seat's unit holds now, on this peer.
  std::array<std::vector<std::string>, connection::keys::kSeats> upgradesHeld() const;
  // Every seat as of now, for programs that weigh runs rather than print them.
  std::vector<SeatResult> results() const;
  int deathsWithoutKiller() const { return deathsWithoutKiller_; }

  void print(std::FILE* out) const;
  nlohmann::ordered_json toJson() const;
  // Writes toJson() to `file` (nothing for ""); false, said on `err`, when it cannot.
  bool writeFile(const std::string& file, std::FILE* err) const;

 private:
  void count(const combat::Death& death);
  void seeLevels(const std::vector<int32_t>& levels);

  engine::World& world_;
  std::array<SeatTally, connection::keys::kSeats> seats_{};
  int deathsWithoutKiller_ = 0;
  std::vector<engine::Subscription> subscriptions_;
};

}  // namespace app
