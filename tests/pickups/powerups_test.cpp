// What each power-up grants, on the master, to a bot (room keys) and to a
// human (its peer's values), online and offline.
#include <gtest/gtest.h>

#include "content/pickups.h"
#include "physics/collider.h"
#include "pickups/powerups.h"
#include "spawner_fixture.h"

using namespace spawner_test;
using connection::PlayerExtensions;

namespace {

// Calls Apply on new power-ups in the master's world and compares its answer and the unit's
// resulting values with tables. Each table test enters the world's scope, puts a unit into a known
// state, applies the power-up and reads the values back through PlayerExtensions. The two sessions
// are built once and shared by the fixture's tests, so what one test leaves on a unit is still
// there for the next.
constexpr int kHumanSeat = 0, kBotSeat = 5;

// One online (two peers) and one offline match, seated and standing still.
class PowerUps : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    online = new app::Session(match_test::onlinePeers(2));
    offline = new app::Session({});
    ASSERT_TRUE(seatAll(*online));
    ASSERT_TRUE(seatAll(*offline));
  }
  static void TearDownTestSuite() {
    delete online;
    delete offline;
  }
  // The master's world, entered.
  static engine::World& master(bool isOnline) { return (isOnline ? online : offline)->peer(0); }
  static combat::Player& unit(engine::World& w, int seat) { return *match_test::unitInSeat(w, seat); }
  // Scores the difference between the wanted and the present level: from 8 to 40 it adds 32, and
  // back again -32. The room is the one of the entered world, so a Scope must be open.
  static void setLevel(combat::Player& p, int level) {
    connection::RoomExtensions::AddScore(connection::room(), p.team(), level - p.level());
  }
  template <class T>
  static T& powerUp(engine::World& w) {
    // A new object for every call, so an amount set for one case can't reach the next.
    return w.createObject("power-up").addComponent<T>();
  }
  static inline app::Session* online = nullptr;
  static inline app::Session* offline = nullptr;
};

TEST_F(PowerUps, HealthHealsLessForEveryLevelPassedTwiceAsMuchLessOfflineAndNeverBelowZero) {
  struct Case {
    bool online;
    int level, health, amount;
    bool taken;
    int after;
  };
  // Expected health is health + amount - levels passed, the penalty doubled offline, kept within 0
  // and 10. Level 40 passes two, so 4 + 5 - 2 = 7 online and 4 + 5 - 4 = 5 offline; level 128
  // passes four, so 2 + 1 - 4 stops at 0.
  const Case cases[] = {
      {true, 8, 10, 5, false, 10},  // full health: it stays for the next unit
      {true, 8, 9, 5, true, 10},    // kept to the maximum
      {true, 40, 4, 5, true, 7},    // two levels passed
      {false, 40, 4, 5, true, 5},
      {true, 16, 9, 1, true, 9},    // the penalty eats the heal; still taken
      {true, 128, 2, 1, true, 0},   // four passed: health falls to 0, no lower
      {false, 128, 2, 1, true, 0},
  };
  for (const Case& c : cases) {
    for (int seat : {kHumanSeat, kBotSeat}) {
      engine::World& w = master(c.online);
      engine::World::Scope in(w);
      combat::Player& p = unit(w, seat);
      setLevel(p, c.level);
      PlayerExtensions::SetHealth(p.GetView(), c.health);
      auto& health = powerUp<pickups::PowerupHealth>(w);
      health.amount = c.amount;
      std::string what = (c.online ? "online" : "offline") + std::string(" seat ") + std::to_string(seat) +
                         " level " + std::to_string(c.level) + " health " + std::to_string(c.health);
      EXPECT_EQ(health.Apply(&p), c.taken) << what;
      EXPECT_EQ(PlayerExtensions::GetHealth(p.GetView()), c.after) << what;
      EXPECT_TRUE(p.isAlive) << what;
      // The session outlives this case, so the level goes back before another seat or test uses
      // it.
      setLevel(p, 8);
    }
  }
}

TEST_F(PowerUps, ShieldReplacesTheShieldEvenAHigherOne) {
  struct Case {
    int shield, amount;
    bool taken;
  };
  // An equal shield is the one refused case; 10 drops to 3. The refused unit also ends with the
  // amount, since it had it already.
  const Case cases[] = {{10, 3, true}, {3, 3, false}, {0, 3, true}, {2, 5, true}};
  engine::World& w = master(true);
  engine::World::Scope in(w);
  for (const Case& c : cases) {
    for (int seat : {kHumanSeat, kBotSeat}) {
      combat::Player& p = unit(w, seat);
      PlayerExtensions::SetShield(p.GetView(), c.shield);
      auto& shield = powerUp<pickups::PowerupShield>(w);
      shield.amount = c.amount;
      EXPECT_EQ(shield.Apply(&p), c.taken) << "shield " << c.shield << " seat " << seat;
      EXPECT_EQ(PlayerExtensions::GetShield(p.GetView()), c.amount) << "shield " << c.shield << " seat " << seat;
    }
  }
}

// Refused when rounds and type both match already: 5 of type 2 is taken for the type, 2 of type 1
// for the count, and 9 of type 3 loses four rounds.
TEST_F(PowerUps, AmmunitionReplacesRoundsAndBulletTypeTogether) {
  struct Case {
    int ammo, bullet;
    bool taken;
  };
  // The power-up grants 5 rounds of bullet type 1.
  const Case cases[] = {{0, 0, true}, {5, 1, false}, {5, 2, true}, {2, 1, true}, {9, 3, true}};
  engine::World& w = master(true);
  engine::World::Scope in(w);
  for (const Case& c : cases) {
    for (int seat : {kHumanSeat, kBotSeat}) {
      combat::Player& p = unit(w, seat);
      PlayerExtensions::SetAmmo(p.GetView(), c.ammo, c.bullet);
      auto& ammo = powerUp<pickups::PowerupBullet>(w);
      EXPECT_EQ(ammo.Apply(&p), c.taken) << c.ammo << "/" << c.bullet << " seat " << seat;
      EXPECT_EQ(PlayerExtensions::GetAmmo(p.GetView()), 5) << c.ammo << "/" << c.bullet << " seat " << seat;
      EXPECT_EQ(PlayerExtensions::GetBullet(p.GetView()), 1) << c.ammo << "/" << c.bullet << " seat " << seat;
    }
  }
}

TEST_F(PowerUps, NothingIsTakenWithoutAUnit) {
  engine::World& w = master(true);
  engine::World::Scope in(w);
  EXPECT_FALSE(powerUp<pickups::PowerupHealth>(w).Apply(nullptr));
  EXPECT_FALSE(powerUp<pickups::PowerupShield>(w).Apply(nullptr));
  EXPECT_FALSE(powerUp<pickups::PowerupBullet>(w).Apply(nullptr));
  // A collider of something that is no unit touches a power-up on its spawner.
  ObjectSpawner& spawner = spawnerOf(w, content::kShieldPickup);
  ASSERT_TRUE(holds(spawner));
  engine::SceneObject& crate = w.createObject("crate");
  auto& box = crate.addComponent<physics::BoxCollider>();
  // The handler is called directly, so no physics contact is needed; the short run gives a wrongly
  // taken pickup time to vanish.
  spawner.obj->component<pickups::Collectible>()->onTriggerEntered(box);
  online->run(0.1);
  EXPECT_TRUE(holds(spawner));
}

TEST(LevelsPassed, CountsTheThresholdsFromSixteenThatTheLevelReached) {
  // Thresholds double from 16 and reaching one counts, so 15 gives 0 and 16 gives 1. 1 << 30
  // reaches the 27th, the last power of two that fits an int, so doubling once more would
  // overflow.
  const std::pair<int, int> cases[] = {{0, 0}, {8, 0}, {15, 0}, {16, 1}, {31, 1}, {32, 2}, {40, 2}, {128, 4}, {1 << 30, 27}};
  for (auto [level, passed] : cases) EXPECT_EQ(pickups::levelsPassed(level), passed) << level;
}

}  // namespace
