#include <gtest/gtest.h>

#include "combat/unit_calls.h"
#include "match_fixture.h"
#include "physics/collider.h"

using namespace match_test;
using connection::keys::kBotSize;
using connection::keys::kPlayerSize;
using connection::keys::kScore;

namespace {
const std::vector<int> kAllEight(12, 8);
}

TEST(Seating, AnOfflineStartSeatsTheHumanFirstAndBotsEverywhereElse) {
  app::Session s({});  // a new player: the tutorial opens, the autopilot goes on past it
  ASSERT_TRUE(runUntil(s, 10, [&] { return s.seated(0); }));
  s.run(1);
  engine::World& w = s.peer(0);
  EXPECT_EQ(roomArray(w, kPlayerSize), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(roomArray(w, kBotSize), (std::vector<int>{0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(roomArray(w, kScore), kAllEight);
  EXPECT_EQ(units(w).size(), 12u);
  for (int seat = 1; seat < 12; ++seat) {
    combat::Player* bot = unitInSeat(w, seat);
    ASSERT_NE(bot, nullptr) << seat;
    EXPECT_TRUE(bot->isAi);
    EXPECT_TRUE(bot->assembled);
  }
  engine::World::Scope in(w);
  EXPECT_TRUE(connection::room().isOffline());
  auto* gm = connection::GameManager::GetInstance();
  EXPECT_EQ(gm->localPlayer->team(), 0);
  EXPECT_FALSE(gm->ui->loadingScreen->activeFlag()) << "the loading screen goes once the unit is built";
}

TEST(Seating, ASecondHumanTakesTheLowestBotSlotAndKeepsItsLevel) {
  app::Session s(onlinePeers(2, false));
  s.pilot(1)->allowedToPlay = false;
  ASSERT_TRUE(runUntil(s, 10, [&] { return s.seated(0); }));
  {
    engine::World::Scope in(s.peer(0));
    connection::RoomExtensions::AddScore(connection::room(), 1, 12);  // bot 1 has collected orbs
  }
  s.run(0.5);
  s.pilot(1)->allowedToPlay = true;
  ASSERT_TRUE(runUntil(s, 10, [&] { return s.seated(1); }));
  s.run(1);
  for (size_t p = 0; p < 2; ++p) {
    engine::World& w = s.peer(p);
    EXPECT_EQ(roomArray(w, kPlayerSize)[1], 1) << "peer " << p;
    EXPECT_EQ(roomArray(w, kBotSize)[1], 0) << "bot 1 leaves without replacement";
    EXPECT_EQ(roomArray(w, kScore)[1], 20) << "the newcomer starts at bot 1's level";
    combat::Player* inSeat1 = unitInSeat(w, 1);
    ASSERT_NE(inSeat1, nullptr);
    EXPECT_FALSE(inSeat1->isAi);
    EXPECT_EQ(units(w).size(), 12u);
  }
  EXPECT_EQ(localSeat(s.peer(1)), 1);

  // The human leaves: the slot's level returns to 8, the master removes its
  // unit and a new bot 1 starts in team 1's spawn area.
  s.removePeer(1);
  engine::World& w = s.peer(0);
  combat::Player* bot = nullptr;
  ASSERT_TRUE(runUntil(s, 1, [&] {
    bot = unitInSeat(w, 1);
    return bot && bot->isAi && bot->started();
  }));
  {
    engine::World::Scope in(w);
    physics::Bounds area = connection::GameManager::GetInstance()->teams[1].spawn->component<physics::BoxCollider>()->bounds();
    glm::vec3 at = bot->transform().position();
    EXPECT_TRUE(at.x >= area.min.x && at.x <= area.max.x && at.z >= area.min.z && at.z <= area.max.z)
        << at.x << ", " << at.z;
  }
  s.run(1);
  EXPECT_EQ(roomArray(w, kPlayerSize)[1], 0);
  EXPECT_EQ(roomArray(w, kBotSize)[1], 1);
  EXPECT_EQ(roomArray(w, kScore)[1], 8);
  EXPECT_EQ(units(w).size(), 12u);
}

// The joiner arrives while the creator is still loading the match scene: the
// creator hands the master role over, the joiner seats itself in slot 0 and,
// as the new master, seats the creator a moment later in slot 1: the creator
// has no role to win back and waits for no watch. The joiner's seating is the
// room's first, so bots come into the other seats, and the creator takes bot
// 1's seat as any later joiner would.
TEST(Seating, TheCreatorAndJoinerRace) {
  app::Session s(onlinePeers(2, false));
  s.pilot(1)->allowedToPlay = false;
  for (int i = 0; i < 600 && s.peer(0).activeSceneIndex() != 1; ++i) s.stepOnly({0});
  ASSERT_EQ(s.peer(0).activeSceneIndex(), 1);
  s.pilot(1)->allowedToPlay = true;
  for (int i = 0; i < 600; ++i) {
    s.stepOnly({1});
    engine::World::Scope in(s.peer(1));
    if (connection::room().inRoom()) break;
  }
  s.stepOnly({1});  // the server tells the creator of the joiner
  ASSERT_TRUE(runUntil(s, 5, [&] { return s.seated(0) && s.seated(1); }));
  EXPECT_EQ(masterOf(s.peer(0)), 2);
  EXPECT_EQ(masterOf(s.peer(1)), 2);
  EXPECT_EQ(localSeat(s.peer(1)), 0);
  EXPECT_EQ(localSeat(s.peer(0)), 1);
  s.run(1);
  EXPECT_EQ(roomArray(s.peer(0), kPlayerSize), (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(roomArray(s.peer(0), kBotSize), (std::vector<int>{0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(unitsPerSeat(s.peer(0)), std::vector<int>(12, 1));
}

// A peer that leaves before its seat is written reads as seat 0; freeing slot
// 0 for it took the seat from whoever sat there, and each such visit then
// added a bot on top of the master's own unit. Coming and going like that,
// any number of times, must leave the match as it was.
TEST(Seating, APeerThatLeavesBeforeTakingItsSeatFreesOnlyTheSeatItWasOffered) {
  app::Session s(onlinePeers(2));
  ASSERT_TRUE(runUntil(s, 20, [&] { return s.seated(0) && s.seated(1); }));
  s.run(1);
  BarePeer quitter(s);
  stepWith(s, quitter, 5);
  const std::string room = roomOf(s.peer(0));
  for (int visit = 0; visit < 30; ++visit) {
    ASSERT_TRUE(quitter.client.joinRoom(room));
    stepWith(s, quitter, 3);
    ASSERT_TRUE(quitter.client.inRoom());
    quitter.client.leaveRoom();
    stepWith(s, quitter, 3);
  }
  s.run(1);
  for (size_t p = 0; p < 2; ++p) {
    EXPECT_EQ(roomArray(s.peer(p), kPlayerSize), (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})) << p;
    EXPECT_EQ(roomArray(s.peer(p), kBotSize), (std::vector<int>{0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})) << p;
    EXPECT_EQ(units(s.peer(p)).size(), 12u) << p;
  }
  EXPECT_EQ(masterOf(s.peer(0)), 1);
  EXPECT_EQ(localSeat(s.peer(0)), 0);
}

// A room whose master stays heard from but never seats anyone: the seating
// watch's claim is refused, and the peer moves on to a room where it plays,
// never back into that one.
TEST(Seating, WithNoSeatWithinTheWatchAPeerTriesAnotherRoom) {
  app::Session s(onlinePeers(2, false));
  s.pilot(0)->allowedToPlay = false;
  s.pilot(1)->allowedToPlay = false;
  BarePeer trap(s);
  stepWith(s, trap, 3);
  net::RoomOptions options;
  options.maxPeers = 12;
  trap.client.createRoom("trap", options);
  stepWith(s, trap, 3);
  ASSERT_TRUE(trap.client.loadScene(1));
  s.pilot(0)->allowedToPlay = true;
  const auto heard = [&] {  // the master's sign of life, every half second, to whoever is there
    for (const net::PeerState* p : trap.client.peers())
      if (p->number != trap.client.localPeer()) trap.client.call(999, "Ping", net::CallTarget::Peer, {}, p->number);
  };
  bool joinedTrap = false;
  for (int half = 0; half < 2 * 40 && !s.seated(0); ++half) {
    heard();
    stepWith(s, trap, 30);
    joinedTrap = joinedTrap || trap.client.peerCount() > 1;
  }
  ASSERT_TRUE(joinedTrap) << "the peer went into the trap first";
  ASSERT_TRUE(s.seated(0));
  EXPECT_NE(roomOf(s.peer(0)), "trap");
  EXPECT_EQ(localSeat(s.peer(0)), 0);
  EXPECT_EQ(trap.client.peerCount(), 1u);
  EXPECT_EQ(trap.client.masterPeer(), trap.client.localPeer());
  EXPECT_TRUE(s.peer(0).log().contains(engine::LogLevel::Info, "No seat in room trap: trying another room"));
  s.run(2);
  EXPECT_EQ(units(s.peer(0)).size(), 12u);
}

TEST(Streams, EveryPeerSeesTheOwnersUnitMoveAndItsTurretTurn) {
  app::Session s(onlinePeers(2));
  ASSERT_TRUE(runUntil(s, 15, [&] { return s.seated(0) && s.seated(1); }));
  s.run(3);  // the autopilots drive and turn their units
  combat::Player* own = unitInSeat(s.peer(0), 0);
  combat::Player* copy = unitInSeat(s.peer(1), 0);
  ASSERT_TRUE(own && copy);
  ASSERT_NE(own, copy);
  glm::vec3 a = own->transform().position(), b = copy->transform().position();
  EXPECT_GT(glm::length(a - glm::vec3(0, 1, 22)), 3.0f) << "the unit left its spawn point";
  EXPECT_LT(glm::length(glm::vec2(a.x - b.x, a.z - b.z)), 2.0f) << "the copy follows within a few updates";
  EXPECT_LT(std::abs(own->netState.turretRotation - copy->netState.turretRotation), 10) << "the turret heading is streamed";
  EXPECT_NE(copy->netState.turretRotation, 0);
}

TEST(Trust, OnlyAUnitsMakerChoosesHowItIsBuilt) {
  app::Session s(onlinePeers(2));
  ASSERT_TRUE(runUntil(s, 15, [&] { return s.seated(0) && s.seated(1); }));
  combat::Player* theirs = unitInSeat(s.peer(1), 0);  // peer 2's copy of peer 1's unit
  ASSERT_NE(theirs, nullptr);
  {
    engine::World::Scope in(s.peer(1));
    std::vector<net::Value> parts(5, net::Value::i32(4));
    theirs->GetView().rpc("AssembleTorvane", net::CallTarget::AllViaServer, parts);
  }
  s.run(0.5);
  EXPECT_TRUE(s.peer(0).log().contains(
      engine::LogLevel::Info, "network: AssembleTorvane from peer 2 ignored: only the peer that made Player(Clone) sends it"));
  EXPECT_TRUE(s.peer(1).log().contains(
      engine::LogLevel::Info, "network: AssembleTorvane from peer 2 ignored: only the peer that made Player(Clone) sends it"));
}

// A unit's death may be announced by the master that judged it or by the
// unit's owner (a dead human leaving); from anyone else it changes nothing.
TEST(Trust, OnlyTheMasterOrTheOwnerAnnouncesAUnitsDeath) {
  app::Session s(onlinePeers(3));
  ASSERT_TRUE(runUntil(s, 20, [&] { return s.seated(0) && s.seated(1) && s.seated(2); }));
  const int seatOfPeer2 = localSeat(s.peer(1));
  std::vector<std::vector<net::PeerNumber>> heard(3);
  auto copyOnPeer = [&](size_t i) { return unitInSeat(s.peer(i), seatOfPeer2); };
  for (size_t i = 0; i < 3; ++i)
    net::handle(copyOnPeer(i)->GetView(), unit_calls::kRpcPlayerDead,
                [&heard, i](net::PeerNumber from, int16_t, int16_t, int32_t, int32_t, bool) { heard[i].push_back(from); });
  auto announceFrom = [&](size_t i, net::CallTarget target) {
    engine::World::Scope in(s.peer(i));
    net::send(copyOnPeer(i)->GetView(), target, unit_calls::kRpcPlayerDead, int16_t{0}, int16_t{-1}, int32_t{0}, int32_t{0}, true);
    s.run(0.25);
  };
  announceFrom(2, net::CallTarget::AllViaServer);  // neither master nor owner
  announceFrom(1, net::CallTarget::AllViaServer);  // the owner
  announceFrom(0, net::CallTarget::All);           // the master
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(heard[i], (std::vector<net::PeerNumber>{2, 1})) << "peer " << i + 1;
    EXPECT_TRUE(s.peer(i).log().contains(
        engine::LogLevel::Info,
        "network: RpcPlayerDead from peer 3 ignored: only the master or the owner of Player(Clone) sends it"))
        << "peer " << i + 1;
  }
}
