#pragma once
// What a unit can fire: the shot kinds and the charge counter table. Every
// normal shot charges all counters; a held upgrade whose counter has reached
// its threshold fires its row instead of the next normal shot.

#include <array>
#include <string_view>

#include "progression/upgrade_catalogue.h"

namespace combat {

// Shot kinds, as the owner chooses them and the wire carries them.
constexpr int kBarrel0Shot = 0;
constexpr int kBarrel1Shot = 1;
constexpr int kFirstSpecialShot = 2;  // 2..8: Rocket .. Thunder, one projectile
constexpr int kLastSingleShot = 8;
constexpr int kFirstFanShot = 9;      // 9..15: a fan of three projectiles of kind (kind - 7)
constexpr int kLastShotKind = 15;
constexpr int kFanKindOffset = 7;
constexpr int kProjectileKinds = 9;   // entries of a unit's `bullets`

// Muzzles: one per barrel, then the centre muzzle of every special kind.
constexpr int kCentreMuzzle = 2;
constexpr int kMuzzleCount = 3;

constexpr bool isShotKind(int kind) { return kind >= kBarrel0Shot && kind <= kLastShotKind; }
constexpr int muzzleOf(int kind) { return kind < kCentreMuzzle ? kind : kCentreMuzzle; }
// The projectile entry a kind fires: fans fire three of their single kind.
constexpr int projectileOf(int kind) { return kind <= kLastSingleShot ? kind : kind - kFanKindOffset; }
constexpr int projectilesPerShot(int kind) { return kind <= kLastSingleShot ? 1 : 3; }

// The counter table: the catalogue's charge bars, one counter each, in the
// catalogue's order, which is the order a due shot tries them in.
// Only the standard catalogue's bars have counters; a catalogue a test hands a world adds none.
using CounterRow = progression::UpgradeRow;
using progression::UpgradeId;

constexpr int kCounterRows =
    progression::countRows(progression::rows::kStandard, progression::IndicatorKind::ChargeBar);
// The rows that fire are chosen when a shot is due; the others act on every shot.
constexpr int kFiringRows =
    progression::countRows(progression::rows::kStandard, progression::IndicatorKind::ChargeBar, true);
// A charge bar's indicator slot is also its row.
constexpr int kFrenzyRow = progression::indicatorOf(UpgradeId::Frenzy);
constexpr int kShieldRow = progression::indicatorOf(UpgradeId::Shield);
constexpr int kSelfRepairRow = progression::indicatorOf(UpgradeId::SelfRepair);
constexpr int kMasterResetRow = progression::indicatorOf(UpgradeId::MasterReset);

inline constexpr std::array<CounterRow, kCounterRows> kCounterTable = [] {
  std::array<CounterRow, kCounterRows> table{};
  for (const CounterRow& row : progression::rows::kStandard)
    if (row.indicator == progression::IndicatorKind::ChargeBar) table[static_cast<size_t>(row.slot)] = row;
  return table;
}();

// Shooting constants.
constexpr float kShootingSpeed = 4.0f;
constexpr float kFocusedShootingSpeed = 4.5f;
constexpr float kFireRate = 0.32f;
constexpr float kQuickFireRate = 0.28f;  // "Troll" or "Overloaded"
constexpr float kFrenzyFireRate = 0.25f;
constexpr int kBarrelTurnDegrees = 3;     // each barrel points a little outwards
constexpr int kFanSpreadDegrees = 15;
constexpr int kRaisedShield = 3;          // "Shield" raises a shield of 2 or less to this
constexpr int kShieldRaiseLimit = 2;
constexpr int kRepairAmount = 10;         // "Self Repair"
constexpr int kMasterResetCharge = 120;   // every counter, after "Master Reset" acts

}  // namespace combat
