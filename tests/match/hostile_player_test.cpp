// A modified client among two honest players in a real match: it writes
// what the game gives only the master (the seat counts, the bots' values),
// levels it could never have earned, uses up every power-up and floods the
// room with objects. The server refuses each, and the honest players' match
// goes on as if it had not been there: no death, no level, no seat changed.
#include <gtest/gtest.h>

#include <climits>

#include "app/match_summary.h"
#include "match_fixture.h"
#include "combat/combat_calls.h"
#include "combat/shot_table.h"
#include "combat/shot_wire.h"
#include "pickups/object_spawner.h"

namespace match_test {
namespace {

using connection::keys::kBotSize;
using connection::keys::kPlayerSize;
using connection::keys::kScore;
using net::Value;

struct Picture {
  std::vector<int> humans, bots, levels, perSeat;
  net::PeerNumber master = 0;
  int seat = -1;
  std::vector<bool> powerUps;  // each spawner's object on the field
  bool operator==(const Picture&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Picture& p) {
  const auto list = [&](const char* name, const auto& v) {
    out << name << ":";
    for (auto x : v) out << " " << x;
    out << "; ";
  };
  list("humans", p.humans), list("bots", p.bots), list("levels", p.levels), list("units", p.perSeat);
  list("power-ups", p.powerUps);
  return out << "master " << p.master << ", seat " << p.seat;
}

Picture pictureOf(engine::World& world) {
  Picture p{roomArray(world, kPlayerSize), roomArray(world, kBotSize), roomArray(world, kScore),
            unitsPerSeat(world), masterOf(world), localSeat(world), {}};
  engine::World::Scope in(world);
  for (pickups::ObjectSpawner* spawner : world.findAll<pickups::ObjectSpawner>())
    p.powerUps.push_back(spawner->obj && spawner->obj->activeInTree());
  return p;
}

bool refusedWith(const BarePeer& peer, const std::string& reason) {
  for (const engine::LogEntry& e : peer.log.entries())
    if (e.text.find("server refused") != std::string::npos && e.text.find(reason) != std::string::npos) return true;
  return false;
}

TEST(HostilePlayer, WhatTheGameGivesOnlyTheMasterIsRefusedAndTheMatchGoesOn) {
  app::Session s(onlinePeers(2));
  ASSERT_TRUE(seatInPeace(s));
  s.run(8);  // the spawners place their power-ups
  std::vector<combat::Death> deaths;
  std::vector<engine::Subscription> heard;
  for (size_t i = 0; i < 2; ++i)
    heard.push_back(combat::deathNews(s.peer(i)).subscribe([&](const combat::Death& d) { deaths.push_back(d); }));
  ASSERT_EQ(roomArray(s.peer(0), kPlayerSize), (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  BarePeer mal(s);
  stepWith(s, mal, 5);
  const std::string room = roomOf(s.peer(0));
  ASSERT_TRUE(mal.client.joinRoom(room));
  stepWith(s, mal, 120);  // the master seats it, as any joiner
  ASSERT_TRUE(mal.client.inRoom());
  const net::PeerNumber self = mal.client.localPeer();
  const int malSeat = s.server()->findRoom(room)->peer(self)->seat;
  ASSERT_GE(malSeat, 2);
  // Its own seat's level is its own to raise, an orb at a time; everyone else's is not.
  const auto honestPicture = [&](size_t i) {
    Picture p = pictureOf(s.peer(i));
    p.levels.at(static_cast<size_t>(malSeat)) = 0;
    return p;
  };
  const Picture before[] = {honestPicture(0), honestPicture(1)};
  ASSERT_NE(std::count(before[0].powerUps.begin(), before[0].powerUps.end(), true), 0);

  std::vector<int32_t> spawners;
  {
    engine::World::Scope in(s.peer(0));
    for (pickups::ObjectSpawner* spawner : s.peer(0).findAll<pickups::ObjectSpawner>())
      spawners.push_back(spawner->sceneObject().component<net::NetView>()->viewId());
  }
  for (int round = 0; round < 20; ++round) {
    mal.client.setRoomProperties({{kPlayerSize, Value::i32Array(std::vector<int32_t>(12, 1))},
                                  {kBotSize, Value::i32Array(std::vector<int32_t>(12, 0))}});
    mal.client.setRoomProperties({{"health2", Value::i32(0)}, {"team3", Value::i32(0)}});
    for (uint8_t seat = 0; seat < 12; ++seat) {
      mal.client.changeArrayElement(kScore, seat, net::ElementChange::Set, INT_MAX);
      mal.client.changeArrayElement(kScore, seat, net::ElementChange::Add, 500);
    }
    for (int32_t view : spawners) mal.client.call(view, "Destroy", net::CallTarget::AllViaServer);
    for (int i = 0; i < 5; ++i) mal.client.instantiate("Crate", {0, 1, 0}, glm::quat(1, 0, 0, 0), 0, {});
    stepWith(s, mal, 15);
  }
  stepWith(s, mal, 120);

  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(honestPicture(i), before[i]) << "peer " << i;
  size_t made = 0;
  for (const server::BufferedEntry& e : s.server()->findRoom(room)->buffer().entries())
    made += e.kind == server::BufferedEntry::Kind::Instantiation && e.sender == self;
  EXPECT_EQ(made, 1u) << "of a hundred objects, the one a player may hold";
  EXPECT_TRUE(deaths.empty());
  EXPECT_TRUE(mal.client.inRoom()) << "refused, not dropped: the refusals cost it nothing else";
  for (const char* reason : {"the master's value", "a level change no player may make", "the master's call",
                             "over the objects a player may hold"})
    EXPECT_TRUE(refusedWith(mal, reason)) << reason;
}

// A player whose client holds its own health and shield at the top of the
// byte, which the master's hit judgement reads: the master writes back what
// it judged, and its hits end the unit as they would any other.
TEST(HostilePlayer, HealthAndShieldItRaisesWithoutAHealAreWrittenBackAndHitsStillEndIt) {
  app::Session s(onlinePeers(2));
  ASSERT_TRUE(seatInPeace(s));
  s.run(1);
  const size_t master = masterOfTwo(s), cheat = 1 - master;
  const int seat = localSeat(s.peer(cheat));
  std::vector<combat::Death> deaths;
  engine::Subscription heard =
      combat::deathNews(s.peer(master)).subscribe([&](const combat::Death& d) { deaths.push_back(d); });
  const auto holdUp = [&] {
    engine::World::Scope in(s.peer(cheat));
    connection::room().setPeerProperties(connection::localPeer(),
                                         {{connection::keys::kHealth, Value::u8(255)}, {connection::keys::kShield, Value::u8(255)}});
  };
  const auto hit = [&] {
    combat::Player* victim = unitInSeat(s.peer(master), seat);
    if (victim && victim->isAlive) shootOnce(s.peer(master), *victim);
  };
  int hits = 0;
  for (; hits < 300 && deaths.empty(); ++hits) {
    holdUp();
    s.run(0.1);
    combat::Player* copy = unitInSeat(s.peer(master), seat);
    ASSERT_TRUE(copy);
    engine::World::Scope in(s.peer(master));
    ASSERT_LE(connection::PlayerExtensions::GetHealth(copy->GetView()), copy->savedMaxHP) << "after " << hits << " hits";
    ASSERT_LE(connection::PlayerExtensions::GetShield(copy->GetView()), combat::Player::kStartShield);
    hit();
    s.run(0.05);
  }
  ASSERT_EQ(deaths.size(), 1u) << "no death in " << hits << " hits";
  EXPECT_EQ(deaths[0].team, seat);
  EXPECT_GE(logLinesWith(s.peer(master), "raised its own health or shield without a heal"), 1u);
}

// A player flooding "CmdShoot" for its own unit: shots placed on another
// unit, and shots from its own muzzle far quicker than any fire rate. The
// master fires neither the placed ones nor those over the rate, so no hit of
// theirs is judged.
TEST(HostilePlayer, ShotsFromElsewhereOrOverTheFireRateAreNotFiredByTheMaster) {
  app::Session s(onlinePeers(2));
  ASSERT_TRUE(seatInPeace(s));
  s.run(1);
  const size_t master = masterOfTwo(s), cheat = 1 - master;
  const int cheatSeat = localSeat(s.peer(cheat));
  // The victim: the unit farthest from the cheater's, where no fair shot of its comes from.
  int victimSeat = -1;
  {
    engine::World::Scope in(s.peer(master));
    const glm::vec3 from = unitInSeat(s.peer(master), cheatSeat)->transform().position();
    float farthest = 0;
    for (combat::Player* u : units(s.peer(master))) {
      const float d = glm::length(u->transform().position() - from);
      if (d > farthest) farthest = d, victimSeat = u->team();
    }
    ASSERT_GT(farthest, 40.0f);  // beyond any lag of the master's copy
  }
  std::vector<combat::Death> deaths;
  engine::Subscription heard =
      combat::deathNews(s.peer(master)).subscribe([&](const combat::Death& d) { deaths.push_back(d); });
  const auto valuesOfVictim = [&] {
    engine::World::Scope in(s.peer(master));
    const net::NetView& v = unitInSeat(s.peer(master), victimSeat)->GetView();
    return std::pair{connection::PlayerExtensions::GetHealth(v), connection::PlayerExtensions::GetShield(v)};
  };
  const auto before = valuesOfVictim();
  const auto notFired = [&] { return logLinesWith(s.peer(master), "not fired"); };
  const auto shoot = [&](glm::vec3 at, int shots, int perFrame) {
    for (int i = 0; i < shots; i += perFrame) {
      {
        engine::World::Scope in(s.peer(cheat));
        combat::Player* own = unitInSeat(s.peer(cheat), cheatSeat);
        for (int k = 0; k < perFrame; ++k)
          net::send(own->GetView(), combat_calls::kCmdShoot,
                    std::vector<int16_t>{combat::shot_wire::coordinate(at.x), combat::shot_wire::coordinate(at.z)},
                    int16_t{0}, int32_t{combat::kBarrel0Shot});
      }
      s.step();
    }
    s.run(1);
  };
  // Placed on the victim, a few a frame (200 a second).
  glm::vec3 victimAt;
  {
    engine::World::Scope in(s.peer(master));
    victimAt = unitInSeat(s.peer(master), victimSeat)->transform().position();
  }
  shoot(victimAt, 200, 3);
  EXPECT_GE(notFired(), 200u) << "every shot placed away from the shooter";
  EXPECT_EQ(valuesOfVictim(), before);
  EXPECT_TRUE(deaths.empty());

  // From its own muzzle, 200 in a second: a burst's worth and the quickest rate's pass, no more.
  const size_t refusedBefore = notFired();
  glm::vec3 ownAt;
  {
    engine::World::Scope in(s.peer(master));
    ownAt = unitInSeat(s.peer(master), cheatSeat)->transform().position();
  }
  shoot(ownAt, 180, 3);
  const size_t fired = 180 - (notFired() - refusedBefore);
  EXPECT_LE(fired, 12u + 5u) << "twelve at once and four a second";
  EXPECT_GE(fired, 1u) << "a fair shot is still fired";
}

// Levels no rule can produce, written by a hostile master (which may write
// the levels): every other peer ignores them, shows none and stores none in
// its profile (its best level and the experience it banks later).
TEST(HostileMaster, LevelsNoRuleProducesAreIgnoredAndStoredNowhere) {
  app::Session s(onlinePeers(2));
  ASSERT_TRUE(seatInPeace(s));
  s.run(1);
  const size_t master = masterOfTwo(s), victim = 1 - master;
  const int seat = localSeat(s.peer(victim));
  app::MatchSummary summary(s.peer(victim));
  const auto stored = [&](const std::string& key) { return s.peer(victim).prefs().getInt(key, 0); };
  const int bestBefore = stored(connection::PrefsKeys::highScore), xpBefore = stored(connection::PrefsKeys::unbankedXP);
  for (int32_t lie : {INT_MAX, -1, INT_MIN, INT_MAX / 2 + 1}) {
    engine::World::Scope in(s.peer(master));
    connection::room().changeArrayElement(kScore, static_cast<size_t>(seat), net::ElementChange::Set, lie);
    s.run(0.2);
  }
  EXPECT_EQ(stored(connection::PrefsKeys::highScore), bestBefore);
  EXPECT_EQ(stored(connection::PrefsKeys::unbankedXP), xpBefore);
  EXPECT_LE(summary.results().at(static_cast<size_t>(seat)).tally.bestLevel, 8);
  // A level the rules give still counts.
  {
    engine::World::Scope in(s.peer(master));
    connection::room().changeArrayElement(kScore, static_cast<size_t>(seat), net::ElementChange::Set, 20);
  }
  s.run(0.2);
  EXPECT_EQ(stored(connection::PrefsKeys::highScore), std::max(bestBefore, 20));
  EXPECT_EQ(stored(connection::PrefsKeys::unbankedXP), xpBefore + 1);
  EXPECT_EQ(summary.results().at(static_cast<size_t>(seat)).tally.bestLevel, 20);
}

}  // namespace
}  // namespace match_test
