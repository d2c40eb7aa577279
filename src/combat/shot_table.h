#pragma once
// What a unit can fire: the shot kinds and the charge counter table. Every
// normal shot charges all counters; a held upgrade whose counter has reached
// its threshold fires its row instead of the next normal shot.

#include <array>
#include <string_view>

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

struct CounterRow {
  std::string_view upgrade;
  int threshold;  // ready when the counter is at least this
  int kind;       // shot kind it fires; -1 for the rows that act another way
  int shots;      // burst length when it fires; 0 for the rows that act another way
};

constexpr int kCounterRows = 25;
// Rows 0..21 are chosen when a shot is due; 22..24 act on every shot.
constexpr int kFiringRows = 22;
constexpr int kFrenzyRow = 21;
constexpr int kShieldRow = 22;
constexpr int kSelfRepairRow = 23;
constexpr int kMasterResetRow = 24;

inline constexpr std::array<CounterRow, kCounterRows> kCounterTable = {{
    {"Rocket", 15, 2, 1},
    {"Lightning", 17, 3, 1},
    {"Red Matter", 14, 4, 1},
    {"Sonic Wave", 15, 5, 1},
    {"Railgun", 12, 6, 1},
    {"Plasma", 14, 7, 1},
    {"Thunder", 15, 8, 1},
    {"Rocket x3", 45, 2, 3},
    {"Lightning x3", 42, 3, 3},
    {"Red Matter x3", 47, 4, 3},
    {"Sonic Wave x3", 41, 5, 3},
    {"Railgun x3", 40, 6, 3},
    {"Plasma x3", 46, 7, 3},
    {"Thunder x3", 42, 8, 3},
    {"Rocket Split", 60, 9, 1},
    {"Lightning Split", 62, 10, 1},
    {"Red Matter Split", 67, 11, 1},
    {"Sonic Wave Split", 61, 12, 1},
    {"Railgun Split", 60, 13, 1},
    {"Plasma Split", 66, 14, 1},
    {"Thunder Split", 62, 15, 1},
    {"Frenzy", 45, -1, 10},  // normal shots, barrel kept
    {"Shield", 60, -1, 0},
    {"Self Repair", 20, -1, 0},
    {"Master Reset", 120, -1, 0},
}};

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
