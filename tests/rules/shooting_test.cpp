// The owner's side of shooting: counters, bursts, barrels, fire rates and the
// upgrades that act on every shot, read off the shots the unit sends, on a
// bare world: the rules alone, with nothing to watch them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "bare_world.h"
#include "combat/shot_table.h"
#include "combat/shot_wire.h"
#include "common/shot_recorder.h"
#include "common/upgrade_rules.h"

using rules_test::BareWorld;
using test_rules::chargeRow;
using test_support::SentShot;
using test_support::ShotRecorder;

namespace {

class Shooting : public ::testing::Test {
 protected:
  Shooting() : unit(bare.human()), shots(unit) {
    shown_ = unit.events.upgradeShown.subscribe([this](const combat::UpgradeShown& s) { lastShown[s.upgrade] = s.value; });
    fresh({});
  }
  engine::World& w() { return bare.world(); }
  static combat::Shooting& shooting(combat::Player& p) { return BareWorld::shooting(p); }
  void shootNow(combat::Player& p) { bare.shootNow(p); }
  void setShared(combat::Player& p, int health, int shield) { bare.setShared(p, health, shield); }
  int health(combat::Player& p) { return bare.health(p); }
  int shield(combat::Player& p) { return bare.shield(p); }
  // A unit as made: no counters, no burst, barrel 0 last.
  void fresh(std::vector<std::string> upgrades) {
    unit.upgrades = std::move(upgrades);
    shooting(unit).UpgradeShotTurn = {};
    shooting(unit).currentAmmo = 0;
    unit.shotPosTurn = 0;
    shots.shots.clear();
  }
  // Turns the turret as its owner does.
  void aim(float degrees) {
    engine::World::Scope in(w());
    unit.RotateTurret(degrees);
  }
  int& counter(int row) { return shooting(unit).UpgradeShotTurn.upgradeShotTurn[static_cast<size_t>(row)]; }
  std::vector<int> fire(int count) {
    size_t from = shots.shots.size();
    for (int i = 0; i < count; ++i) shootNow(unit);
    std::vector<int> kinds;
    for (size_t i = from; i < shots.shots.size(); ++i) kinds.push_back(shots.shots[i].kind);
    return kinds;
  }
  // Holds the trigger every frame, as the fire control does, until `count` shots went out.
  void holdFire(size_t count) {
    for (int frame = 0; frame < 60 * 30 && shots.shots.size() < count; ++frame) {
      {
        engine::World::Scope in(w());
        shooting(unit).Shoot();
      }
      bare.step();
    }
    ASSERT_EQ(shots.shots.size(), count);
  }
  BareWorld bare;
  combat::Player& unit;
  ShotRecorder shots;
  // What the unit last announced of each upgrade's state, for its indicator.
  std::map<progression::UpgradeId, float> lastShown;

 private:
  engine::Subscription shown_;
};

bool isNormal(int kind) { return kind == combat::kBarrel0Shot || kind == combat::kBarrel1Shot; }

}  // namespace

// Each weapon row charges on exactly its threshold of normal shots and then
// fires its kind, its whole burst, and gives way to normal shots again.
TEST_F(Shooting, EveryCounterRowChargesAndFiresItsKindAtItsCount) {
  for (int row = 0; row < static_cast<int>(test_rules::kWeaponRows); ++row) {
    const test_rules::ChargeRow& r = test_rules::kChargeRows[row];
    SCOPED_TRACE(std::string(r.upgrade));
    fresh({std::string(r.upgrade)});
    std::vector<int> charging = fire(r.threshold);
    EXPECT_TRUE(std::all_of(charging.begin(), charging.end(), isNormal));
    EXPECT_EQ(counter(row), r.threshold);
    std::vector<int> special = fire(r.shots);
    EXPECT_EQ(special, std::vector<int>(static_cast<size_t>(r.shots), r.kind));
    EXPECT_EQ(counter(row), 0) << "firing empties its own counter";
    EXPECT_EQ(counter(row == 0 ? 1 : 0), r.threshold) << "and no other, and bursts charge nothing";
    EXPECT_TRUE(isNormal(fire(1)[0]));
  }
}

TEST_F(Shooting, NormalShotsAlternateBarrelsTurnedOutwardsAtTheFireRate) {
  struct Case {
    std::vector<std::string> upgrades;
    float interval;
  };
  for (const Case& c : {Case{{}, 0.32f}, Case{{"Troll"}, 0.28f}, Case{{"Overloaded"}, 0.28f}}) {
    SCOPED_TRACE(c.upgrades.empty() ? "none" : c.upgrades[0]);
    fresh(c.upgrades);
    aim(40);
    holdFire(6);
    for (size_t i = 0; i < shots.shots.size(); ++i) {
      const SentShot& shot = shots.shots[i];
      EXPECT_EQ(shot.kind, i % 2 == 0 ? 1 : 0) << "the first shot leaves from barrel 1";
      EXPECT_EQ(shot.angle, shot.kind == 0 ? 43 : 37);
      if (i == 0) continue;
      float gap = shot.time - shots.shots[i - 1].time;
      EXPECT_GE(gap, c.interval);
      EXPECT_LE(gap, c.interval + 1.0f / 60 + 1e-4f) << "on the first frame after the interval";
    }
    for (int row = 0; row < static_cast<int>(std::size(test_rules::kChargeRows)); ++row)
      EXPECT_EQ(counter(row), 6) << "row " << row;
  }
  EXPECT_EQ(lastShown[progression::UpgradeId::Railgun], 6) << "the counters are announced for the charge bars";
}

TEST_F(Shooting, ReadyRowsFireOneAfterAnotherInRowOrder) {
  fresh({"Lightning", "Rocket"});
  counter(0) = 15;
  counter(1) = 17;
  std::vector<int> kinds = fire(3);
  EXPECT_EQ(kinds[0], 2) << "Rocket's row comes first, whatever the order of the upgrades";
  EXPECT_EQ(kinds[1], 3);
  EXPECT_TRUE(isNormal(kinds[2]));

  // "Master Reset" charges every row: each held one then fires, bursts included.
  fresh({"Rocket", "Rocket x3", "Master Reset"});
  counter(chargeRow("Master Reset")) = 120;
  kinds = fire(6);
  EXPECT_TRUE(isNormal(kinds[0]));
  EXPECT_EQ(std::vector<int>(kinds.begin() + 1, kinds.begin() + 5), (std::vector<int>{2, 2, 2, 2}));
  EXPECT_TRUE(isNormal(kinds[5]));
  EXPECT_EQ(counter(5), 121) << "rows not held were charged too, and grew on the last normal shot";
}

TEST_F(Shooting, ABurstOfThreeLeavesTheCentreMuzzleStraightOn) {
  fresh({"Railgun x3"});
  counter(11) = 40;
  aim(-20);
  fire(3);
  engine::World::Scope in(w());
  glm::vec3 centre = unit.shotPos[2]->transform().position();
  for (const SentShot& shot : shots.shots) {
    EXPECT_EQ(shot.kind, 6);
    EXPECT_EQ(shot.angle, -20);
    EXPECT_EQ(shot.position, (std::vector<int16_t>{combat::shot_wire::coordinate(centre.x),
                                                  combat::shot_wire::coordinate(centre.z)}));
  }
}

// Ten normal shots a quarter second apart: the first from the barrel of the
// shot before, then alternating, the last two from the same barrel.
TEST_F(Shooting, FrenzyFiresTenQuickNormalShotsKeepingTheBarrel) {
  fresh({"Frenzy"});
  fire(1);  // barrel 1
  counter(chargeRow("Frenzy")) = 45;
  int rocketCharge = counter(0);
  shots.shots.clear();
  holdFire(12);
  std::vector<int> kinds = shots.kinds();
  EXPECT_EQ(kinds, (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1}));
  // The last shot of the burst still waits the burst's rate; the next normal shot sets the plain one.
  for (size_t i = 1; i <= 10; ++i) {
    float gap = shots.shots[i].time - shots.shots[i - 1].time;
    EXPECT_GE(gap, 0.25f);
    EXPECT_LE(gap, 0.25f + 1.0f / 60 + 1e-4f);
  }
  EXPECT_GE(shots.shots[11].time - shots.shots[10].time, 0.32f);
  EXPECT_EQ(counter(0), rocketCharge + 2) << "only the shots after the burst charged";
}

TEST_F(Shooting, ChargedPerksActOnAShotWhenTheirConditionHolds) {
  struct Case {
    const char* upgrade;
    int row, charge, maxHP, health, shield;
    int healthAfter, shieldAfter, chargeAfter;
  };
  const Case cases[] = {
      {"Shield", chargeRow("Shield"), 60, 10, 10, 0, 10, 3, 0},
      {"Shield", chargeRow("Shield"), 60, 10, 10, 2, 10, 3, 0},
      {"Shield", chargeRow("Shield"), 60, 10, 10, 3, 10, 3, 61},  // waits, still charging
      {"Shield", chargeRow("Shield"), 59, 10, 10, 0, 10, 3, 0},   // the shot itself completes the charge
      {"Self Repair", chargeRow("Self Repair"), 20, 10, 5, 0, 10, 0, 0},  // clamped to the maximum
      {"Self Repair", chargeRow("Self Repair"), 20, 20, 2, 0, 12, 0, 0},
      {"Self Repair", chargeRow("Self Repair"), 20, 10, 10, 0, 10, 0, 21},
      {"Master Reset", chargeRow("Master Reset"), 119, 10, 10, 0, 10, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.upgrade) + " charge " + std::to_string(c.charge));
    fresh({c.upgrade});
    unit.savedMaxHP = c.maxHP;
    setShared(unit, c.health, c.shield);
    counter(c.row) = c.charge;
    fire(1);
    EXPECT_EQ(health(unit), c.healthAfter);
    EXPECT_EQ(shield(unit), c.shieldAfter);
    EXPECT_EQ(counter(c.row), c.chargeAfter);
  }
  EXPECT_EQ(counter(0), 120) << "\"Master Reset\" charged every other row";
  EXPECT_EQ(counter(chargeRow("Shield")), 120);
}

// Every call slows the unit, due or not; "Focus" with a shield slows it less.
TEST_F(Shooting, ShootingSetsTheShootingSpeedOnEveryCall) {
  struct Case {
    std::vector<std::string> upgrades;
    int shield;
    float speed;
    float focusLight;
  };
  for (const Case& c : {Case{{}, 5, 4.0f, 0}, Case{{"Focus"}, 1, 4.5f, 1}, Case{{"Focus"}, 0, 4.0f, 0}}) {
    fresh(c.upgrades);
    setShared(unit, 10, c.shield);
    engine::World::Scope in(w());
    unit.nextFire = w().time().time() + 10;  // not due
    unit.motion.moveSpeed = 9;
    shooting(unit).Shoot();
    EXPECT_EQ(unit.motion.moveSpeed, c.speed) << c.shield;
    EXPECT_TRUE(shots.shots.empty());
    EXPECT_EQ(c.upgrades.empty() ? 0 : lastShown[progression::UpgradeId::Focus], c.focusLight) << "its light";
  }
}

TEST_F(Shooting, DefenseGivesAShieldOfOneOnlyWhenStartingToFireUnhurtAndUnshielded) {
  struct Case {
    std::vector<std::string> upgrades;
    int health, shield, after;
  };
  const Case cases[] = {
      {{"Defense"}, 10, 0, 1}, {{"Defense"}, 9, 0, 0}, {{"Defense"}, 10, 2, 2}, {{}, 10, 0, 0}};
  for (const Case& c : cases) {
    fresh(c.upgrades);
    setShared(unit, c.health, c.shield);
    {
      engine::World::Scope in(w());
      shooting(unit).ShootBegin();
    }
    EXPECT_EQ(shield(unit), c.after) << c.health << "/" << c.shield;
  }
}

TEST_F(Shooting, ACallCarriesTwoShortsOfPositionAShortAngleAndAnIntKind) {
  {
    // Straight to the turret: the aim area keeps its heading within half a turn.
    engine::World::Scope in(w());
    unit.RotateTurret(32766);
  }
  fire(1);
  ASSERT_EQ(shots.shots.size(), 1u);
  const SentShot& shot = shots.shots[0];
  EXPECT_EQ(shot.types, (std::vector<net::ValueType>{net::ValueType::I16Array, net::ValueType::I16,
                                                    net::ValueType::I32}));
  EXPECT_EQ(shot.angle, 32763) << "barrel 1 turns the other way";
  engine::World::Scope in(w());
  glm::vec3 muzzle = unit.shotPos[1]->transform().position();
  EXPECT_EQ(shot.position, (std::vector<int16_t>{combat::shot_wire::coordinate(muzzle.x),
                                                combat::shot_wire::coordinate(muzzle.z)}));
}

TEST(ShotWire, CoordinatesAreTenthsTruncatedTowardZeroInSixteenBits) {
  const std::pair<float, int16_t> cases[] = {
      {12.34f, 123}, {-0.05f, 0}, {-12.37f, -123}, {0.09f, 0}, {3276.8f, -32768}, {-3276.9f, 32767}, {0, 0}};
  for (auto [world, wire] : cases) EXPECT_EQ(combat::shot_wire::coordinate(world), wire) << world;
}

TEST(ShotWire, AnglesTurnOutwardsPerBarrelAndWrapInSixteenBits) {
  struct Case {
    int16_t turret;
    int muzzle;
    int16_t angle;
  };
  for (Case c : {Case{10, 0, 13}, Case{10, 1, 7}, Case{10, 2, 10}, Case{32767, 0, -32766}, Case{-32768, 1, 32765}})
    EXPECT_EQ(combat::shot_wire::angle(c.turret, c.muzzle), c.angle) << c.turret << " muzzle " << c.muzzle;
}

// A muzzle at x = 12.34, z = −0.05 travels as 123 and 0 and comes back as
// 12.3 and 0.0; the receiver spawns 60 % of the way there from its own muzzle.
TEST(ShotWire, TheReceiverSpawnsBetweenItsMuzzleAndTheSendersAtItsOwnHeight) {
  glm::vec3 sender{12.34f, 1.5f, -0.05f};
  int16_t x = combat::shot_wire::coordinate(sender.x), z = combat::shot_wire::coordinate(sender.z);
  glm::vec3 receiver{10, 1.7f, 1};
  glm::vec3 at = combat::shot_wire::spawnPoint(receiver, x, z);
  EXPECT_NEAR(at.x, 10 + 0.6f * (12.3f - 10), 1e-5f);
  EXPECT_NEAR(at.z, 1 + 0.6f * (0.0f - 1), 1e-5f);
  EXPECT_EQ(at.y, 1.7f);
  glm::vec3 same = combat::shot_wire::spawnPoint({12.3f, 1.5f, 0}, x, z);
  EXPECT_NEAR(same.x, 12.3f, 1e-5f) << "a peer whose muzzle stands where the sender's did fires from there";
}
