#pragma once
// Every upgrade a unit can hold, one row each: its name (the stored key, and
// the text of grants on the wire and in traces), the pool a player first
// meets it in, the indicator that shows it in a match, and the charge of the
// upgrades that act after so many shots. Code names an upgrade by its id;
// only stored keys and texts spell it. A new upgrade is one row here plus
// the code of its effect.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace progression {

enum class UpgradeId : uint8_t {
  Rocket, Lightning, RedMatter, SonicWave, Railgun, Plasma, Thunder,
  RocketX3, LightningX3, RedMatterX3, SonicWaveX3, RailgunX3, PlasmaX3, ThunderX3,
  RocketSplit, LightningSplit, RedMatterSplit, SonicWaveSplit, RailgunSplit, PlasmaSplit, ThunderSplit,
  Frenzy, Shield, Edgy, Defense, Overclocked, Focus, SelfRepair, MasterReset,
  PowerRerouting, Goblin, Troll, Ogre, TimedContract, Overburden, Overloaded,
};
constexpr int kUpgradeCount = 36;

enum class UpgradePool : uint8_t {
  Starter,  // every new player holds it, so a match's draw is never empty
  Earned,   // unlocked with banked experience
};

enum class IndicatorKind : uint8_t {
  ChargeBar,  // fills with the unit's shots up to the threshold, then the upgrade acts
  Light,      // lit while the upgrade acts
  HitCount,   // counts the hits taken up to the threshold
};

struct UpgradeRow {
  UpgradeId id;
  std::string_view name;
  UpgradePool pool;
  IndicatorKind indicator;
  // Its place among the match display's indicators. The charge bars stand
  // first, in the order of the rows, and a bar's place is also its counter's.
  int slot;
  int threshold = 0;  // a charge bar's shots, or a hit count's hits; 0 for a light
  int kind = -1;      // the shot kind a charge bar fires; -1 when it acts another way
  int shots = 0;      // the burst it fires once charged; 0 when it fires nothing
};

namespace rows {
using enum UpgradeId;
using enum UpgradePool;
using enum IndicatorKind;
inline constexpr std::array<UpgradeRow, kUpgradeCount> kStandard = {{
    {Rocket, "Rocket", Starter, ChargeBar, 0, 15, 2, 1},
    {Lightning, "Lightning", Starter, ChargeBar, 1, 17, 3, 1},
    {RedMatter, "Red Matter", Starter, ChargeBar, 2, 14, 4, 1},
    {SonicWave, "Sonic Wave", Starter, ChargeBar, 3, 15, 5, 1},
    {Railgun, "Railgun", Starter, ChargeBar, 4, 12, 6, 1},
    {Plasma, "Plasma", Starter, ChargeBar, 5, 14, 7, 1},
    {Thunder, "Thunder", Starter, ChargeBar, 6, 15, 8, 1},
    {RocketX3, "Rocket x3", Starter, ChargeBar, 7, 45, 2, 3},
    {LightningX3, "Lightning x3", Starter, ChargeBar, 8, 42, 3, 3},
    {RedMatterX3, "Red Matter x3", Starter, ChargeBar, 9, 47, 4, 3},
    {SonicWaveX3, "Sonic Wave x3", Starter, ChargeBar, 10, 41, 5, 3},
    {RailgunX3, "Railgun x3", Starter, ChargeBar, 11, 40, 6, 3},
    {PlasmaX3, "Plasma x3", Starter, ChargeBar, 12, 46, 7, 3},
    {ThunderX3, "Thunder x3", Starter, ChargeBar, 13, 42, 8, 3},
    {RocketSplit, "Rocket Split", Starter, ChargeBar, 14, 60, 9, 1},
    {LightningSplit, "Lightning Split", Starter, ChargeBar, 15, 62, 10, 1},
    {RedMatterSplit, "Red Matter Split", Starter, ChargeBar, 16, 67, 11, 1},
    {SonicWaveSplit, "Sonic Wave Split", Starter, ChargeBar, 17, 61, 12, 1},
    {RailgunSplit, "Railgun Split", Starter, ChargeBar, 18, 60, 13, 1},
    {PlasmaSplit, "Plasma Split", Starter, ChargeBar, 19, 66, 14, 1},
    {ThunderSplit, "Thunder Split", Starter, ChargeBar, 20, 62, 15, 1},
    {Frenzy, "Frenzy", Earned, ChargeBar, 21, 45, -1, 10},  // normal shots, quicker
    {Shield, "Shield", Earned, ChargeBar, 22, 60},
    {Edgy, "Edgy", Earned, Light, 25},
    {Defense, "Defense", Earned, Light, 26},
    {Overclocked, "Overclocked", Earned, Light, 27},
    {Focus, "Focus", Earned, Light, 30},
    {SelfRepair, "Self Repair", Earned, ChargeBar, 23, 20},
    {MasterReset, "Master Reset", Earned, ChargeBar, 24, 120},
    {PowerRerouting, "Power Rerouting", Earned, Light, 31},
    {Goblin, "Goblin", Earned, Light, 28},
    {Troll, "Troll", Earned, Light, 29},
    {Ogre, "Ogre", Earned, Light, 32},
    {TimedContract, "Timed Contract", Earned, HitCount, 33, 100},
    {Overburden, "Overburden", Earned, Light, 34},
    {Overloaded, "Overloaded", Earned, Light, 35},
}};
}  // namespace rows

// Whether rows can serve as a catalogue: names and slots unique, the slots
// 0..n-1, the charge bars on the first slots in row order, and the bars that
// fire before those that do not (a shot picks the first ready one).
constexpr bool wellFormed(std::span<const UpgradeRow> rows) {
  const size_t n = rows.size();
  size_t bars = 0, firing = 0;
  for (size_t i = 0; i < n; ++i) {
    const UpgradeRow& r = rows[i];
    if (r.name.empty() || r.slot < 0 || static_cast<size_t>(r.slot) >= n) return false;
    for (size_t j = 0; j < i; ++j)
      if (rows[j].name == r.name || rows[j].slot == r.slot || rows[j].id == r.id) return false;
    if (r.indicator != IndicatorKind::ChargeBar) continue;
    if (static_cast<size_t>(r.slot) != bars++) return false;
    if (r.shots > 0 && firing++ != bars - 1) return false;
  }
  return true;
}

constexpr bool idsArePositions(std::span<const UpgradeRow> rows) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (static_cast<size_t>(rows[i].id) != i) return false;
  return true;
}

constexpr int countRows(std::span<const UpgradeRow> rows, IndicatorKind kind, bool firingOnly = false) {
  int n = 0;
  for (const UpgradeRow& r : rows) n += r.indicator == kind && (!firingOnly || r.shots > 0);
  return n;
}

static_assert(wellFormed(rows::kStandard));
static_assert(idsArePositions(rows::kStandard), "a standard id names its own row");

constexpr const UpgradeRow& upgradeRow(UpgradeId id) { return rows::kStandard[static_cast<size_t>(id)]; }
constexpr std::string_view nameOf(UpgradeId id) { return upgradeRow(id).name; }
// The display indicator that shows this upgrade.
constexpr int indicatorOf(UpgradeId id) { return upgradeRow(id).slot; }
// What its indicator reads when full: a count's threshold, or 1 for a light.
constexpr float indicatorRange(const UpgradeRow& row) {
  return row.indicator == IndicatorKind::Light ? 1.0f : static_cast<float>(row.threshold);
}

// A set of rows that grants, the match display and the store read together.
// The standard one serves every world unless a test hands a world another
// (see useCatalogue); its rows must outlive it.
class UpgradeCatalogue {
 public:
  explicit UpgradeCatalogue(std::span<const UpgradeRow> rows);
  static const UpgradeCatalogue& standard();

  std::span<const UpgradeRow> rows() const { return rows_; }
  const UpgradeRow* find(std::string_view name) const;
  const UpgradeRow* find(UpgradeId id) const;
  // "" for an id this catalogue does not hold.
  std::string_view nameOf(UpgradeId id) const;
  // Every row, in the order of the display's indicators.
  std::vector<const UpgradeRow*> byIndicator() const;

 private:
  std::span<const UpgradeRow> rows_;
};

// The catalogue of this world.
const UpgradeCatalogue& catalogue(engine::World& world);
void useCatalogue(engine::World& world, const UpgradeCatalogue& catalogue);

}  // namespace progression
