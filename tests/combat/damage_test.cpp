// Damage on the master: shield first, the damage upgrades, the heal of the
// shooter, the end of a bot's scan burst, and the death call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/damage.h"
#include "combat/unit_calls.h"
#include "combat_fixture.h"
#include "connection/net_access.h"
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
  // The death calls the unit hears from now on, in place of dying.
  std::vector<int16_t>& deathCalls(combat::Player& unit) {
    auto& calls = calls_.emplace_back(std::make_unique<std::vector<int16_t>>());
    net::handle(unit.GetView(), unit_calls::kRpcPlayerDead, [c = calls.get()](int16_t killer, int16_t, int32_t, int32_t, bool) { c->push_back(killer); });
    return *calls;
  }
  std::vector<std::unique_ptr<std::vector<int16_t>>> calls_;
};

}  // namespace

TEST_F(Damage, ShieldFirstThenHealthWithTheDamageUpgrades) {
  struct Case {
    const char* what;
    std::vector<std::string> upgrades;
    int health, shield, damage, hits;
    int healthAfter, shieldAfter, deaths;
    std::vector<std::string> upgradesAfter;
  };
  const Case cases[] = {
      {"a shield point per hit, whatever the damage", {}, 10, 10, 50, 1, 10, 9, 0, {}},
      {"ten hits on the shield, then 7, 4 and 1", {}, 10, 10, 3, 13, 1, 0, 0, {}},
      {"the fourteenth kills", {}, 10, 10, 3, 14, 1, 0, 1, {}},
      {"Ogre: one point per unshielded hit", {"Ogre"}, 10, 10, 3, 19, 1, 0, 0, {"Ogre"}},
      {"Ogre: the twentieth kills", {"Ogre"}, 10, 10, 3, 20, 1, 0, 1, {"Ogre"}},
      {"Timed Contract: a hundred hits of one point", {"Timed Contract"}, 250, 0, 3, 100, 150, 0, 0, {"Timed Contract"}},
      {"Timed Contract: the 101st costs 101", {"Timed Contract"}, 250, 0, 3, 101, 49, 0, 0, {"Timed Contract"}},
      {"Power Rerouting: left at 2 without shield", {"Power Rerouting"}, 5, 0, 3, 1, 2, 10, 0, {}},
      {"Power Rerouting: left at 4 is not low enough", {"Power Rerouting"}, 7, 0, 3, 1, 4, 0, 0, {"Power Rerouting"}},
      {"Power Rerouting: a killing hit is not rerouted", {"Power Rerouting"}, 3, 0, 3, 1, 3, 0, 1, {"Power Rerouting"}},
      // Rerouted at 3; ten hits take the new shield, the twelfth leaves 2 and nothing happens.
      {"Power Rerouting acts once", {"Power Rerouting"}, 4, 0, 1, 12, 2, 0, 0, {}},
  };
  int seat = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    combat::Player& victim = bot(seat++ % 11 + 1);
    victim.upgrades = c.upgrades;
    victim.timedContractHitCount = 0;
    setShared(victim, c.health, c.shield);
    auto& deaths = deathCalls(victim);
    hit(victim, shot(&local(), c.damage), c.hits);
    EXPECT_EQ(health(victim), c.healthAfter);
    EXPECT_EQ(shield(victim), c.shieldAfter);
    EXPECT_EQ(static_cast<int>(deaths.size()), c.deaths);
    EXPECT_EQ(victim.upgrades, c.upgradesAfter);
  }
}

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

// The victim's upgrades heal its shooter by one, below the victim's own cap.
TEST_F(Damage, GoblinTrollAndOgreHealTheShooterUpToTheVictimsCap) {
  struct Case {
    const char* upgrade;
    int victimCap, shooterHealth, victimShield, shooterAfter;
  };
  const Case cases[] = {
      {"Goblin", 10, 5, 0, 6}, {"Troll", 10, 5, 0, 6},  {"Ogre", 10, 9, 0, 10},
      {"Goblin", 10, 10, 0, 10},  // at the cap: nothing
      {"Goblin", 20, 12, 0, 13},  // the victim's cap, not the shooter's
      {"Goblin", 10, 5, 3, 5},    // a shielded hit heals nobody
      {"Focus", 10, 5, 0, 5},     // nor a victim without the three
  };
  combat::Player& shooter = bot(2);
  combat::Player& victim = bot(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.upgrade) + " cap " + std::to_string(c.victimCap));
    victim.upgrades = {c.upgrade};
    victim.savedMaxHP = c.victimCap;
    setShared(victim, 10, c.victimShield);
    setShared(shooter, c.shooterHealth, 0);
    hit(victim, shot(&shooter, 3));
    EXPECT_EQ(health(shooter), c.shooterAfter);
  }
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

// The death call names the shooter's view, or nobody once its unit is gone.
TEST_F(Damage, AKillingHitNamesTheShootersViewAndWritesNoHealth) {
  combat::Player& victim = bot(6);
  combat::Player& shooter = bot(7);
  auto& deaths = deathCalls(victim);
  setShared(victim, 2, 0);
  hit(victim, shot(&shooter, 3));
  hit(victim, shot(nullptr, 3));
  ASSERT_EQ(deaths.size(), 2u);
  EXPECT_EQ(deaths[0], shooter.GetView().viewId());
  EXPECT_EQ(deaths[1], 0);
  EXPECT_EQ(health(victim), 2) << "the shared health keeps its last value above 0";
}

TEST(DeathCallSender, AViewNumberTravelsInItsLowSixteenBits) {
  const std::pair<int32_t, int16_t> cases[] = {{5, 5}, {32767, 32767}, {32768, -32768}, {40000, -25536}, {65536, 0},
                                               {65537, 1}, {1001, 1001}};
  for (auto [view, sent] : cases) EXPECT_EQ(combat::deathCallSender(view), sent) << view;
}

// Two shots may reach a unit in one physics step: it dies once.
TEST_F(Damage, ADeadUnitTakesNoMoreHits) {
  combat::Player& victim = bot(8);
  setShared(victim, 1, 0);
  {
    engine::World::Scope in(w());
    combat::TakeDamage(victim, shot(&local(), 3));
    EXPECT_FALSE(victim.isAlive);
    combat::TakeDamage(victim, shot(&local(), 3));
    EXPECT_FALSE(victim.isAlive) << "a second death call would have flipped it back";
  }
}
