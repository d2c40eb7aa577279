#pragma once
// What one simulated match leaves behind: per seat its profile, totals, the
// level sampled over match time and every life a unit had in the seat, with
// its kills, level changes and grants as they happened. One record is one
// line of matches.jsonl; the report is computed from those lines alone, so a
// file from any run (or written by hand) can be reported on again.

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// How a life ended.
inline const std::string kEndDeath = "death";  // destroyed by a shot
inline const std::string kEndFall = "fall";    // left the arena
inline const std::string kEndTime = "time";    // still alive when the match ended
inline const std::string kEndGone = "gone";    // removed without a death (the match scene went)

// The profile of the seat the autopilot drives; a bot's is its template's name ("Bot3").
inline const std::string kAutopilotProfile = "autopilot";

struct Grant {
  std::string upgrade;
  double t = 0;   // game seconds
  int level = 0;  // the unit's level when it was granted
};

struct LevelChange {
  double t = 0;
  int level = 0;
};

struct Life {
  std::string name;  // display name of the unit
  double from = 0, to = 0;
  std::string end = kEndTime;
  int killer = -1;             // the killer's seat, -1 for none
  std::vector<double> kills;   // when this unit destroyed another
  std::vector<LevelChange> levels;  // the level at the start, then every change
  std::vector<Grant> grants;

  double seconds() const { return to - from; }
  int bestLevel() const;
  // The best level held at any time in [start, stop), the level held at start
  // included; with stop at the end of the life, the level it ends on too.
  int bestLevelBetween(double start, double stop) const;
  // Kills in (start, stop].
  int killsBetween(double start, double stop) const;
};

struct SeatRecord {
  int seat = 0;
  std::string profile;
  std::array<int, 5> parts{};  // leg, shoulder, cockpit, weapon, back
  // Totals as the match summary counts them over the whole match.
  int kills = 0, deaths = 0, falls = 0, bestLevel = 0;
  double timeAlive = 0;
  // The seat's level every MatchRecord::sampleEvery seconds from 0; none while no match was running.
  std::vector<std::optional<int>> levels;
  std::vector<Life> lives;
};

struct MatchRecord {
  int match = 0;
  uint64_t seed = 0;
  double seconds = 0;
  bool withPlayer = false;
  double sampleEvery = 0;
  std::vector<SeatRecord> seats;
};

// One line of matches.jsonl (no newline). Times are kept to the millisecond,
// as in the match trace, so equal matches give equal bytes.
std::string toJsonLine(const MatchRecord& record);
// Reads a line back; throws nlohmann::json::exception on a malformed one.
MatchRecord fromJson(const nlohmann::json& line);
// Every line of a matches.jsonl text; empty lines are skipped. Throws
// std::runtime_error naming the line that cannot be read.
std::vector<MatchRecord> readMatches(std::string_view text);

}  // namespace sim
