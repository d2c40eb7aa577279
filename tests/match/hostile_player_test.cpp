// A modified client among two honest players in a real match: it writes
// what the game gives only the master (the seat counts, the bots' values),
// levels it could never have earned, uses up every power-up and floods the
// room with objects. The server refuses each, and the honest players' match
// goes on as if it had not been there: no death, no level, no seat changed.
#include <gtest/gtest.h>

#include <climits>

#include "match_fixture.h"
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
  const size_t master = masterOf(s.peer(0)) == localOf(s.peer(0)) ? 0 : 1, cheat = 1 - master;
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
    engine::World& m = s.peer(master);
    engine::World::Scope in(m);
    combat::Player* victim = unitInSeat(m, seat);
    if (!victim || !victim->isAlive) return;
    engine::SceneObject* shot = scene::PoolManager::Spawn(*m.templateObject("Shot"), {0, 50, 0}, glm::quat(1, 0, 0, 0));
    combat::TakeDamage(*victim, *shot->component<combat::Bullet>());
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
  bool logged = false;
  for (const engine::LogEntry& e : s.peer(master).log().entries())
    logged |= e.text.find("raised its own health or shield without a heal") != std::string::npos;
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace match_test
