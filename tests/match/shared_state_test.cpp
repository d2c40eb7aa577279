#include <gtest/gtest.h>

#include "match_fixture.h"

using namespace match_test;
using connection::PlayerExtensions;
using connection::RoomExtensions;
namespace keys = connection::keys;

namespace {
// An offline match: the local peer is the master and every seat is filled.
class SharedState : public ::testing::Test {
 protected:
  SharedState() : s({}), scope(s.peer(0)) {
    EXPECT_TRUE(runUntil(s, 10, [&] { return s.seated(0); }));
    s.pilot(0)->setEnabled(false);
    // Recording starts once the human is seated, so the lists do not begin with the values that
    // seating wrote.
    subs.push_back(connection::netEvents().roomPropertiesChanged.subscribe(
        [this](const net::Properties& c, net::PeerNumber) { roomWrites.push_back(c); }));
    subs.push_back(connection::netEvents().peerPropertiesChanged.subscribe(
        [this](net::PeerNumber, const net::Properties& c, net::PeerNumber) { peerWrites.push_back(c); }));
  }
  net::RoomClient& room() { return connection::room(); }
  net::NetView& botView(int seat) { return unitInSeat(s.peer(0), seat)->GetView(); }
  // Declared before scope, which is built from its peer 0 and must close before the session is
  // torn down.
  app::Session s;
  engine::World::Scope scope;
  std::vector<engine::Subscription> subs;
  std::vector<net::Properties> roomWrites, peerWrites;
};
}  // namespace

TEST_F(SharedState, ArrayUpdatesShowAtOnceOnTheWriter) {
  // The last argument picks the array: false for humans, true for bots. The local human holds seat
  // 0, so adding 1 at seat 4 leaves ones at 0 and 4.
  auto humans = RoomExtensions::AddSize(room(), 4, 1, false);
  EXPECT_EQ(*humans, (std::vector<int32_t>{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(*RoomExtensions::GetSize(room(), false), *humans) << "the local copy holds it before any relay";
  EXPECT_EQ((*RoomExtensions::GetSize(room(), true))[4], 1) << "bots untouched";
  ASSERT_EQ(roomWrites.size(), 1u);
  EXPECT_EQ(roomWrites[0].size(), 1u) << "a write names only its key";
}

// A bot removed twice (its death and a human taking its seat in one moment)
// must leave its seat's count at 0, or no bot would ever be seated there again.
TEST_F(SharedState, ASeatCountNeverGoesBelowZero) {
  RoomExtensions::AddSize(room(), 3, -1, true);
  RoomExtensions::AddSize(room(), 3, -1, true);
  EXPECT_EQ((*RoomExtensions::GetSize(room(), true))[3], 0);
  s.run(0.1);
  EXPECT_EQ((*RoomExtensions::GetSize(room(), true))[3], 0) << "as the server holds it";
}

TEST_F(SharedState, AResetSkipsASlotAHumanHolds) {
  RoomExtensions::AddScore(room(), 0, 32);
  RoomExtensions::AddScore(room(), 3, 32);
  // Drops the writes made by AddScore, so what is counted next comes from the resets. Both seats
  // stand at 8 + 32 = 40 here.
  roomWrites.clear();
  EXPECT_EQ((*RoomExtensions::ResetScore(room(), 0))[0], 40);
  EXPECT_TRUE(roomWrites.empty()) << "nothing is sent for a human's slot";
  EXPECT_EQ((*RoomExtensions::ResetScore(room(), 3))[3], 8) << "a bot's slot goes back to 8";
  EXPECT_EQ(roomWrites.size(), 1u);
}

TEST_F(SharedState, AmmunitionAndBulletTravelTogether) {
  net::PeerNumber me = connection::localPeer();
  PlayerExtensions::SetAmmo(me, 5, 1);
  ASSERT_EQ(peerWrites.size(), 1u);
  EXPECT_EQ(peerWrites[0].size(), 2u) << "one write of both keys";
  // A bullet of -1 leaves the bullet as it is: the write carries one key, and bullet 1 still reads
  // back below.
  PlayerExtensions::SetAmmo(me, 3, -1);
  EXPECT_EQ(peerWrites.back().size(), 1u);
  EXPECT_EQ(PlayerExtensions::GetAmmo(me), 3);
  EXPECT_EQ(PlayerExtensions::GetBullet(me), 1);

  net::NetView& bot = botView(6);
  PlayerExtensions::SetAmmo(bot, 1, 2);
  EXPECT_EQ(PlayerExtensions::DecreaseAmmo(bot, 1), 0);
  EXPECT_EQ(PlayerExtensions::GetBullet(bot), 0) << "out of rounds: back to the plain bullet";
  PlayerExtensions::SetAmmo(bot, 5, 2);
  EXPECT_EQ(PlayerExtensions::DecreaseAmmo(bot, 1), 4);
  EXPECT_EQ(PlayerExtensions::GetBullet(bot), 2);
  EXPECT_EQ(RoomExtensions::GetInt(room(), "ammo6"), 4) << "a bot's values live in room keys with its number";
}

TEST_F(SharedState, ValuesReadBackAndAHumansFitInAByte) {
  net::NetView& bot = botView(3);
  PlayerExtensions::SetHealth(bot, 12);
  EXPECT_EQ(PlayerExtensions::GetHealth(bot), 12);
  EXPECT_EQ(RoomExtensions::GetInt(room(), "health3"), 12);
  net::NetView& human = unitInSeat(s.peer(0), 0)->GetView();
  PlayerExtensions::SetHealth(human, 12);
  EXPECT_EQ(PlayerExtensions::GetHealth(human), 12);
  // 300 is 256 + 44, so 44 reads back.
  PlayerExtensions::SetHealth(human, 300);
  EXPECT_EQ(PlayerExtensions::GetHealth(human), 300 & 0xFF) << "only the low byte travels";
  EXPECT_EQ(PlayerExtensions::DecreaseShield(bot, 4), 6) << "bots wake with a shield of 10";
}

TEST_F(SharedState, ABotsTeamLookupNamesItsSeat) {
  auto* gm = connection::GameManager::GetInstance();
  // Emptied first, so the name found below must have been put back by the lookups in between.
  gm->teams[7].name.clear();
  net::NetView& bot = botView(7);
  EXPECT_EQ(RoomExtensions::GetInt(room(), "team7"), 7);
  EXPECT_EQ(PlayerExtensions::GetTeam(bot), 7);
  EXPECT_EQ(gm->teams[7].name, PlayerExtensions::GetName(bot));
  EXPECT_FALSE(gm->teams[7].name.empty());
  EXPECT_EQ(PlayerExtensions::GetTeam(424242), 0) << "a peer without values reads team 0";
}

// Room values come from peers; short arrays and seat numbers out of range
// must read safely (under the sanitizers a stray index fails this test).
TEST_F(SharedState, MalformedSharedValuesReadSafely) {
  room().setRoomProperties({{keys::kPlayerSize, net::Value::i32Array({1, 0, 0})},
                            {keys::botKey(keys::kTeam, 5), net::Value::i32(99)}});
  auto* manager = connection::NetworkManagerCustom::GetInstance();
  manager->respawnAI(5);
  // The short array {1, 0, 0} has its first free entry at seat 1.
  EXPECT_EQ(manager->GetEmptyTeam(), 1);
  auto* gm = connection::GameManager::GetInstance();
  EXPECT_EQ(gm->GetSpawnPosition(99), glm::vec3(0));
  EXPECT_EQ(gm->GetSpawnPosition(-1), glm::vec3(0));
  s.run(0.2);  // every unit reacts to the change
  EXPECT_EQ(units(s.peer(0)).size(), 12u);
}

// Two peers that add levels in the same frame (the master an orb it judged,
// the other peer to its own seat, all a player may add) both add to the one
// "score" array: both additions must count everywhere, on a perfect link and
// on a slow one, and a reset of a seat must not be undone by what was in
// flight before it.
TEST(SharedStateOnline, LevelsAddedOnTwoPeersAtOnceBothCountAndAResetStands) {
  for (double hop : {0.0, 0.1}) {
    SCOPED_TRACE(std::to_string(hop) + " s a hop");
    app::SessionOptions o = onlinePeers(2);
    o.loopback.link = net::LinkPair::both({hop, 0.0, 0.0});
    app::Session s(o);
    ASSERT_TRUE(seatInPeace(s, 60));
    s.run(1);
    const auto add = [&](size_t peer, int seat, int amount) {
      engine::World::Scope in(s.peer(peer));
      RoomExtensions::AddScore(connection::room(), seat, amount);
    };
    const int own = localSeat(s.peer(1));
    ASSERT_NE(own, 6);
    const std::vector<int> before = roomArray(s.peer(0), keys::kScore);
    add(0, own, 3);
    add(1, own, 4);
    add(0, 6, 2);
    s.run(1);
    for (size_t i = 0; i < 2; ++i) {
      const std::vector<int> score = roomArray(s.peer(i), keys::kScore);
      EXPECT_EQ(score[static_cast<size_t>(own)], before[static_cast<size_t>(own)] + 7)
          << "peer " << i << ": an addition made in the same frame was lost";
      EXPECT_EQ(score[6], before[6] + 2) << "peer " << i;
    }

    // The master resets seat 6 while the other peer's addition to its own
    // seat is on its way: the reset stands, and the addition counts.
    add(1, own, 5);
    {
      engine::World::Scope in(s.peer(0));
      RoomExtensions::ResetScore(connection::room(), 6);
    }
    s.run(1);
    for (size_t i = 0; i < 2; ++i) {
      const std::vector<int> score = roomArray(s.peer(i), keys::kScore);
      EXPECT_EQ(score[6], 8) << "peer " << i << ": the reset was undone";
      EXPECT_EQ(score[static_cast<size_t>(own)], before[static_cast<size_t>(own)] + 12) << "peer " << i;
    }
  }
}
