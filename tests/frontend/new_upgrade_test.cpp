// An upgrade added as one more catalogue row: a new player's menu stores it
// unlocked, a match's level-up draw can grant it, and the match display has
// an indicator for it that lights once it is held.
#include <gtest/gtest.h>

#include <vector>

#include "app/session.h"
#include "combat/player.h"
#include "common/run_until.h"
#include "common/trace_capture.h"
#include "connection/game_manager.h"
#include "frontend/ui_game.h"
#include "progression/priorities.h"
#include "progression/upgrade_catalogue.h"
#include "progression/upgrade_manager.h"

namespace {

using progression::UpgradeRow;

constexpr auto kBeacon = static_cast<progression::UpgradeId>(progression::kUpgradeCount);
constexpr const char* kBeaconName = "Beacon";
constexpr int kBeaconSlot = 36;  // the next free indicator

std::vector<UpgradeRow> withBeacon() {
  std::vector<UpgradeRow> rows(progression::rows::kStandard.begin(), progression::rows::kStandard.end());
  rows.push_back({kBeacon, kBeaconName, progression::UpgradePool::Starter, progression::IndicatorKind::Light, kBeaconSlot});
  return rows;
}

using test_support::runUntil;

}  // namespace

TEST(NewUpgrade, OneCatalogueRowMakesAnUpgradeStoredGrantableAndShown) {
  const std::vector<UpgradeRow> rows = withBeacon();
  const progression::UpgradeCatalogue catalogue(rows);
  app::Session s({});
  engine::World& w = s.peer(0);
  progression::useCatalogue(w, catalogue);  // before the menu's first frame
  test_support::TraceCapture trace(w);
  ASSERT_TRUE(runUntil(s, 10, [&] { return s.seated(0); }));
  s.pilot(0)->setEnabled(false);

  EXPECT_EQ(w.prefs().getInt(kBeaconName, -1), progression::upgradeManager::kUnlocked)
      << "a new player holds every starter, the new one too";

  engine::World::Scope in(w);
  frontend::UIGame& ui = *connection::GameManager::GetInstance()->ui;
  combat::Player& unit = *connection::GameManager::GetInstance()->localPlayer;
  ASSERT_EQ(ui.upgradeProgress.size(), rows.size());
  EXPECT_EQ(ui.upgradeProgress[kBeaconSlot]->name(), kBeaconName);
  EXPECT_FALSE(ui.upgradeProgress[kBeaconSlot]->activeFlag()) << "dark until it is granted";
  EXPECT_FALSE(unit.hasUpgrade(kBeacon));

  // Prioritised, it is the next match's first grant.
  progression::storePriority(w.prefs(), kBeaconName, true);
  progression::upgradeManager::populateUpgradePool(true);
  std::vector<int32_t> score(12, 8);
  score[static_cast<size_t>(unit.team())] = 16;
  ui.OnTeamScoreChanged(score);

  EXPECT_EQ(unit.upgrades, std::vector<std::string>{kBeaconName});
  EXPECT_TRUE(unit.hasUpgrade(kBeacon)) << "what its effect asks";
  EXPECT_TRUE(ui.upgradeProgress[kBeaconSlot]->activeFlag());
  ASSERT_EQ(trace.events("grant").size(), 1u);
  EXPECT_EQ(trace.events("grant")[0]["upgrade"], kBeaconName);
}

// Rows that clash are no catalogue: the charge bars must stand first, and
// no two rows may share a name or an indicator.
TEST(NewUpgrade, ACatalogueRefusesRowsThatClash) {
  using progression::IndicatorKind;
  using progression::UpgradePool;
  struct Case {
    const char* why;
    UpgradeRow extra;
  };
  const Case cases[] = {
      {"a taken name", {kBeacon, "Rocket", UpgradePool::Earned, IndicatorKind::Light, kBeaconSlot}},
      {"a taken slot", {kBeacon, kBeaconName, UpgradePool::Earned, IndicatorKind::Light, 30}},
      {"a slot past the end", {kBeacon, kBeaconName, UpgradePool::Earned, IndicatorKind::Light, kBeaconSlot + 1}},
      {"a charge bar after the lights", {kBeacon, kBeaconName, UpgradePool::Earned, IndicatorKind::ChargeBar, kBeaconSlot, 10}},
  };
  for (const Case& c : cases) {
    std::vector<UpgradeRow> rows(progression::rows::kStandard.begin(), progression::rows::kStandard.end());
    rows.push_back(c.extra);
    EXPECT_THROW(progression::UpgradeCatalogue{rows}, std::invalid_argument) << c.why;
  }
  EXPECT_NO_THROW(progression::UpgradeCatalogue{withBeacon()});
}
