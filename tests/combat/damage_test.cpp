// What damage on the master shows to those who watch a unit in a match: the
// local player's display and a bot's brain. The rules themselves are tested
// on a bare world (tests/rules).
#include <gtest/gtest.h>

#include "combat/damage.h"
#include "combat_fixture.h"
#include "frontend/ui_game.h"
#include "scene/pool_manager.h"

using namespace combat_test;

namespace {

class Damage : public OfflineMatch {
 protected:
  // A plain shot from `shooter` (none: its unit is gone), high above the arena.
  combat::Bullet& shot(combat::Player* shooter, int damage) {
    engine::World::Scope in(w());
    engine::SceneObject* copy = scene::PoolManager::Spawn(*w().templateObject("Shot"), {0, 50, 0}, glm::quat(1, 0, 0, 0));
    auto& bullet = *copy->component<combat::Bullet>();
    bullet.owner = shooter ? engine::Ref<engine::SceneObject>(shooter->sceneObject()) : engine::Ref<engine::SceneObject>();
    bullet.damage = damage;
    return bullet;
  }
  void hit(combat::Player& victim, combat::Bullet& bullet, int times = 1) {
    engine::World::Scope in(w());
    for (int i = 0; i < times; ++i) combat::TakeDamage(victim, bullet);
  }
};

}  // namespace

// The master holds the local human's upgrades only offline, and shows them on its own display.
TEST_F(Damage, TheLocalPlayersContractAndReroutingShowOnItsIndicators) {
  combat::Player& me = local();
  auto* ui = me.world().findFirst<frontend::UIGame>();
  ASSERT_NE(ui, nullptr);
  // The display's slots of the two indicators.
  constexpr size_t kRerouting = 31, kContract = 33;
  ASSERT_EQ(ui->upgradeProgress[kRerouting]->name(), "Power Rerouting");
  ASSERT_EQ(ui->upgradeProgress[kContract]->name(), "Timed Contract");
  me.upgrades = {"Timed Contract", "Power Rerouting"};
  ui->upgradeProgress[kRerouting]->setActive(true);
  setShared(me, 6, 0);
  hit(me, shot(&bot(4), 3), 3);
  EXPECT_EQ(ui->indicatorSlider(kContract)->value(), 3);
  EXPECT_EQ(health(me), 3);
  EXPECT_EQ(shield(me), 10) << "rerouted at 3";
  EXPECT_FALSE(ui->upgradeProgress[kRerouting]->activeFlag());
}


TEST_F(Damage, HalfHealthEndsABotsScanBurst) {
  combat::Player& victim = bot(5);
  auto* brain = victim.sceneObject().component<bots::BotOverride>();
  const std::pair<int, int> cases[] = {{9, 7}, {8, 0}};  // from 9 to 6 keeps it, from 8 to 5 ends it
  for (auto [from, scans] : cases) {
    brain->scanCycles = 7;
    setShared(victim, from, 0);
    hit(victim, shot(&local(), 3));
    EXPECT_EQ(brain->scanCycles, scans) << "from " << from;
  }
}



