// Damage on the master, on a bare world: shield first, the damage
// upgrades, the heal of the shooter, the death call, and what a hit tells
// the unit's watchers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bare_world.h"
#include "combat/damage.h"
#include "combat/unit_calls.h"

using rules_test::BareWorld;

namespace {

class Damage : public ::testing::Test {
 protected:
  engine::World& w() { return bare.world(); }
  combat::Player& unit(int seat) { return bare.unit(seat); }
  combat::Player& human() { return bare.human(); }
  combat::Bullet& shot(combat::Player* shooter, int damage) { return bare.shot(shooter, damage); }
  void setShared(combat::Player& p, int health, int shield) { bare.setShared(p, health, shield); }
  int health(combat::Player& p) { return bare.health(p); }
  int shield(combat::Player& p) { return bare.shield(p); }
  void hit(combat::Player& victim, combat::Bullet& bullet, int times = 1) {
    engine::World::Scope in(w());
    for (int i = 0; i < times; ++i) combat::TakeDamage(victim, bullet);
  }
  // The death calls the unit hears from now on, in place of dying.
  std::vector<int16_t>& deathCalls(combat::Player& victim) {
    auto& calls = calls_.emplace_back(std::make_unique<std::vector<int16_t>>());
    net::handle(victim.GetView(), unit_calls::kRpcPlayerDead,
                [c = calls.get()](int16_t killer, int16_t, int32_t, int32_t, bool) { c->push_back(killer); });
    return *calls;
  }
  BareWorld bare;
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
    combat::Player& victim = unit(seat++ % 11 + 1);
    victim.upgrades = c.upgrades;
    victim.timedContractHitCount = 0;
    setShared(victim, c.health, c.shield);
    auto& deaths = deathCalls(victim);
    hit(victim, shot(&human(), c.damage), c.hits);
    EXPECT_EQ(health(victim), c.healthAfter);
    EXPECT_EQ(shield(victim), c.shieldAfter);
    EXPECT_EQ(static_cast<int>(deaths.size()), c.deaths);
    EXPECT_EQ(victim.upgrades, c.upgradesAfter);
  }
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
  combat::Player& shooter = unit(2);
  combat::Player& victim = unit(3);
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

// The death call names the shooter's view, or nobody once its unit is gone.
TEST_F(Damage, AKillingHitNamesTheShootersViewAndWritesNoHealth) {
  combat::Player& victim = unit(6);
  combat::Player& shooter = unit(7);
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
  combat::Player& victim = unit(8);
  setShared(victim, 1, 0);
  {
    engine::World::Scope in(w());
    combat::TakeDamage(victim, shot(&human(), 3));
    EXPECT_FALSE(victim.isAlive);
    combat::TakeDamage(victim, shot(&human(), 3));
    EXPECT_FALSE(victim.isAlive) << "a second death call would have flipped it back";
  }
}

// What a hit tells the unit's watchers: health hits with the health before
// and after, shield hits with the shield left, the contract's count and the
// rerouting spent, each once per hit.
TEST_F(Damage, EachHitTellsTheWatchersWhatItCost) {
  combat::Player& victim = unit(9);
  victim.upgrades = {"Timed Contract", "Power Rerouting"};
  std::vector<combat::HitTaken> hits;
  std::vector<int> shieldsLeft;
  std::vector<std::pair<progression::UpgradeId, float>> shown;
  std::vector<progression::UpgradeId> spent;
  engine::Subscription a = victim.events.hitTaken.subscribe([&](const combat::HitTaken& h) { hits.push_back(h); });
  engine::Subscription b = victim.events.shieldSpent.subscribe([&](int left) { shieldsLeft.push_back(left); });
  engine::Subscription c = victim.events.upgradeShown.subscribe([&](const combat::UpgradeShown& s) {
    if (s.spent)
      spent.push_back(s.upgrade);
    else
      shown.emplace_back(s.upgrade, s.value);
  });
  setShared(victim, 5, 2);
  hit(victim, shot(&human(), 3), 4);  // two on the shield; the contract turns the others into one point each
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(shieldsLeft, (std::vector<int>{1, 0}));
  EXPECT_EQ(hits[0].health, 5);
  EXPECT_EQ(hits[0].healthAfter, 4);
  EXPECT_EQ(hits[1].health, 4);
  EXPECT_EQ(hits[1].healthAfter, 3);
  EXPECT_EQ(hits[1].shieldAfter, 10) << "rerouted at 3";
  using progression::UpgradeId;
  EXPECT_EQ(shown, (std::vector<std::pair<UpgradeId, float>>{{UpgradeId::TimedContract, 1}, {UpgradeId::TimedContract, 2}}));
  EXPECT_EQ(spent, std::vector<UpgradeId>{UpgradeId::PowerRerouting});
}
