// The autopilot goes back for what its kills scattered, as a player does, so
// its level rises from its own wrecks and not only from orbs that happen to
// lie in its way.
#include <gtest/gtest.h>

#include <optional>

#include "combat/death_news.h"
#include "common/held_bots.h"
#include "match/match_fixture.h"
#include "physics/rigidbody.h"

namespace {

using match_test::runUntil;
using match_test::unitInSeat;

constexpr int kOrbsOfALowWreck = 8;  // a unit below level 16 scatters eight orbs worth 1 each

void standAt(engine::World& w, combat::Player& unit, glm::vec3 at) {
  engine::World::Scope in(w);
  unit.transform().setPosition(at);
  if (unit.motion.rb) unit.motion.rb->setVelocity(glm::vec3(0));
}

void setShared(engine::World& w, combat::Player& unit, int health, int shield) {
  engine::World::Scope in(w);
  connection::PlayerExtensions::SetHealth(unit.GetView(), health);
  connection::PlayerExtensions::SetShield(unit.GetView(), shield);
}

}  // namespace

// The bots stand still. In a corner of the arena, off every way between the
// spawn areas, the autopilot faces a bot that one shot kills; another
// stands in sight farther off, too far to be near, and outlasts the test.
// The autopilot goes on firing at it, and drives over the wreck's orbs.
TEST(AutopilotOrbs, AfterAKillItDrivesOverTheOrbsOfItsVictimWhileNoEnemyIsNear) {
  app::Session s({});
  ASSERT_TRUE(runUntil(s, 10, [&] { return s.seated(0); }));
  engine::World& w = s.peer(0);
  test_support::holdBots(w);
  const int self = match_test::localSeat(w);
  const int victimSeat = (self + 6) % connection::keys::kSeats;
  const int farSeat = (self + 3) % connection::keys::kSeats;
  combat::Player& pilot = *unitInSeat(w, self);
  combat::Player& victim = *unitInSeat(w, victimSeat);
  combat::Player& far = *unitInSeat(w, farSeat);
  int slot = 0;
  for (int seat = 0; seat < connection::keys::kSeats; ++seat)
    if (seat != self && seat != victimSeat && seat != farSeat)
      standAt(w, *unitInSeat(w, seat), {-25.0f + 5.0f * static_cast<float>(slot++), 0, 26});  // out of sight
  standAt(w, pilot, {-23, 0, -23});
  standAt(w, victim, {-26.5f, 0, -26.5f});
  standAt(w, far, {-8, 0, -23});  // 15 away, in clear view
  setShared(w, victim, 1, 0);
  setShared(w, far, 100000, 0);
  const int levelBefore = match_test::roomArray(w, connection::keys::kScore)[self];

  std::optional<combat::Death> kill;
  auto heard = combat::deathNews(w).subscribe([&](const combat::Death& d) {
    if (d.team == victimSeat) kill = d;
  });
  ASSERT_TRUE(runUntil(s, 4, [&] { return kill.has_value(); })) << "the autopilot shoots the bot next to it";
  EXPECT_EQ(kill->by, self);
  ASSERT_LT(kill->level, 16);
  EXPECT_TRUE(runUntil(s, 6, [&] {
    return match_test::roomArray(w, connection::keys::kScore)[self] >= levelBefore + kOrbsOfALowWreck;
  })) << "level " << match_test::roomArray(w, connection::keys::kScore)[self] << " from " << levelBefore;
  EXPECT_TRUE(far.isAlive);
}
