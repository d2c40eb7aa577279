#pragma once
// The balance report computed from match records alone.
//
// Per upgrade: every unit that was granted it is watched from the grant to
// the end of its life; it is compared with the units that were granted
// something else at the same threshold (the same grant of their life, by the
// same kind of pilot) and did not hold it, watched from that grant until
// their life ends or they are granted the upgrade after all. Grants are drawn
// at random, so the two groups differ only by the upgrade. The comparison is
// made per threshold and pilot and weighed by the holders in each.
//
// Per bot profile: every life of that profile against the lives of all others.
// The level curve: the median and quartiles of the seats' levels over match time.

#include <string>
#include <vector>

#include "sim/match_record.h"
#include "sim/statistics.h"

namespace sim {

// Groups smaller than this are not compared: no interval can be given.
constexpr int kLeastCompared = 2;
// The least units in each group whose difference counts as shown: smaller
// groups are reported, but their effects are marked as not shown, never
// singled out as strongest or weakest, and drawn faint. A handful of units
// says little, and two that happen to agree give an interval of no width.
constexpr int kSteadyUnits = 10;

struct GroupStats {
  int count = 0;       // units watched
  double minutes = 0;  // time they were watched
  Estimate bestLevel;  // mean best level while watched
  Estimate killsPerMinute;
  Estimate deathsPerMinute;
};

struct Comparison {
  GroupStats holders;
  GroupStats others;  // weighed to the holders' mix of thresholds
  // Holders minus others.
  Estimate bestLevelEffect, killsEffect, deathsEffect;
  int unmatched = 0;  // holders at a threshold too few others reached
};

// Whether both groups are large enough for their difference to count.
bool steadyGroups(const Comparison& c);
// Whether these matches show the effect: steady groups, and an interval that leaves 0 out.
bool effectShown(const Comparison& c, const Estimate& effect);

struct UpgradeRow {
  std::string upgrade;
  Comparison result;
};

struct ProfileRow {
  std::string profile;
  Comparison result;
};

struct LevelPoint {
  double t = 0;
  int seats = 0;  // seat samples at this time
  double median = 0, q1 = 0, q3 = 0;
};

struct BalanceReport {
  int matches = 0;
  double seconds = 0;  // the longest match
  bool withPlayer = false;
  int lives = 0, grants = 0, kills = 0, deaths = 0;
  std::vector<UpgradeRow> upgrades;  // strongest first, by the effect on kills per minute
  std::vector<ProfileRow> profiles;
  std::vector<LevelPoint> levelCurve;
  // The upgrades every new player holds, the pool these matches draw their
  // grants from, that no unit was granted; in catalogue order.
  std::vector<std::string> neverGranted;
  int grantable = 0;  // the upgrades of that pool
};

BalanceReport buildReport(const std::vector<MatchRecord>& matches);

}  // namespace sim
