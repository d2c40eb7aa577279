#pragma once
// The upgrades as the rules give them, written out as data so that a test
// fails when a table of the game is wrong, not when it agrees with itself.

#include <cstddef>
#include <string_view>

namespace test_rules {

// The charge counters in row order: the first ready row is the one a due
// shot fires. A row that fires no kind acts another way (kind -1).
struct ChargeRow {
  std::string_view upgrade;
  int threshold, kind, shots;
};
inline constexpr ChargeRow kChargeRows[] = {
    {"Rocket", 15, 2, 1},           {"Lightning", 17, 3, 1},        {"Red Matter", 14, 4, 1},
    {"Sonic Wave", 15, 5, 1},       {"Railgun", 12, 6, 1},          {"Plasma", 14, 7, 1},
    {"Thunder", 15, 8, 1},          {"Rocket x3", 45, 2, 3},        {"Lightning x3", 42, 3, 3},
    {"Red Matter x3", 47, 4, 3},    {"Sonic Wave x3", 41, 5, 3},    {"Railgun x3", 40, 6, 3},
    {"Plasma x3", 46, 7, 3},        {"Thunder x3", 42, 8, 3},       {"Rocket Split", 60, 9, 1},
    {"Lightning Split", 62, 10, 1}, {"Red Matter Split", 67, 11, 1}, {"Sonic Wave Split", 61, 12, 1},
    {"Railgun Split", 60, 13, 1},   {"Plasma Split", 66, 14, 1},    {"Thunder Split", 62, 15, 1},
    {"Frenzy", 45, -1, 10},         {"Shield", 60, -1, 0},          {"Self Repair", 20, -1, 0},
    {"Master Reset", 120, -1, 0},
};
// The rows that fire a shot kind of their own: the weapon upgrades.
inline constexpr size_t kWeaponRows = 21;

// The row of an upgrade's counter, or -1.
constexpr int chargeRow(std::string_view upgrade) {
  for (size_t i = 0; i < std::size(kChargeRows); ++i)
    if (kChargeRows[i].upgrade == upgrade) return static_cast<int>(i);
  return -1;
}

// The match display's indicators after the charge bars, in slot order from
// slot 25: lights, except the contract's count of a hundred hits.
struct IndicatorRow {
  std::string_view upgrade;
  float range;
};
inline constexpr IndicatorRow kPerkIndicators[] = {
    {"Edgy", 1},  {"Defense", 1}, {"Overclocked", 1},     {"Goblin", 1},     {"Troll", 1},      {"Focus", 1},
    {"Power Rerouting", 1}, {"Ogre", 1}, {"Timed Contract", 100}, {"Overburden", 1}, {"Overloaded", 1},
};
inline constexpr int kFirstPerkIndicator = 25;

// What a bot may be granted, in the order its pool starts with.
inline constexpr std::string_view kBotUpgrades[] = {"Rocket", "Lightning",  "Red Matter",   "Sonic Wave",   "Railgun",
                                                    "Plasma", "Thunder",    "Rocket x3",    "Lightning x3", "Red Matter x3"};

}  // namespace test_rules
