// Seating when peers leave or the master role moves at the worst moment: the
// seats, levels and units stay right whatever arrives late.
#include <gtest/gtest.h>

#include "match_fixture.h"

using namespace match_test;
using connection::keys::kBotSize;
using connection::keys::kPlayerSize;
using connection::keys::kScore;

namespace {

const std::vector<int> kOnlyCreator = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const std::vector<int> kBotsButSeat0 = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// A peer's link with its own latency towards the server and none back.
net::LinkPair slowUplink(double seconds) { return {{seconds, 0, 0}, {}}; }

bool masterHasSeated(app::Session& s, std::vector<int> seats) {
  std::vector<int> humans = roomArray(s.peer(0), kPlayerSize);
  for (int seat : seats)
    if (humans.size() <= static_cast<size_t>(seat) || humans[static_cast<size_t>(seat)] != 1) return false;
  return true;
}

// Steps only the creator until its match scene is there, before it has seated itself.
void bringCreatorToItsMatchScene(app::Session& s) {
  for (int i = 0; i < 600 && s.peer(0).activeSceneIndex() != 1; ++i) s.stepOnly({0});
  ASSERT_EQ(s.peer(0).activeSceneIndex(), 1);
}

void stepUntilInRoom(app::Session& s, size_t peer) {
  for (int i = 0; i < 600; ++i) {
    s.stepOnly({peer});
    engine::World::Scope in(s.peer(peer));
    if (connection::room().inRoom()) return;
  }
}

}  // namespace

// The joiner quits while loading: the master has seated it, but its own
// "team" never comes. The master frees the seat it gave, not seat 0.
TEST(SeatingRaces, AJoinerThatLeavesBeforeItsTeamArrivesFreesTheSeatItWasGiven) {
  app::SessionOptions o = onlinePeers(2, false);
  o.loopback.link = net::LinkPair::both({0.25, 0, 0});
  app::Session s(o);
  s.pilot(1)->allowedToPlay = false;
  ASSERT_TRUE(runUntil(s, 20, [&] { return s.seated(0); }));
  {
    engine::World::Scope in(s.peer(0));
    connection::RoomExtensions::AddScore(connection::room(), 0, 12);  // the creator has levelled up
  }
  s.pilot(1)->allowedToPlay = true;
  ASSERT_TRUE(runUntil(s, 20, [&] { return masterHasSeated(s, {1}); }));
  s.removePeer(1);  // its "spawnPrefab" is still on the way
  s.run(3);
  engine::World& w = s.peer(0);
  EXPECT_EQ(roomArray(w, kPlayerSize), kOnlyCreator);
  EXPECT_EQ(roomArray(w, kBotSize), kBotsButSeat0);
  EXPECT_EQ(roomArray(w, kScore)[0], 20) << "the creator's own level stays";
  EXPECT_EQ(unitsPerSeat(w), std::vector<int>(12, 1)) << "no bot 0 on top of the creator";
  EXPECT_EQ(humanUnitsByMaker(w), (std::map<net::PeerNumber, int>{{1, 1}}));
}

// The creator is still loading when a joiner comes, and hands it the role;
// the joiner leaves before the server has made the change. The creator keeps
// the role, seats itself at once and seats the next joiner without a wait.
TEST(SeatingRaces, TheCreatorIsSeatedWhenThePeerItHandedTheRoleToLeavesFirst) {
  app::Session s(onlinePeers(3, false));
  s.loopback()->setLink(1, slowUplink(0.2));  // its handover reaches the server after the leave
  s.pilot(1)->allowedToPlay = false;
  s.pilot(2)->allowedToPlay = false;
  bringCreatorToItsMatchScene(s);
  s.pilot(1)->allowedToPlay = true;
  stepUntilInRoom(s, 1);
  s.stepOnly({1});
  s.stepOnly({0});  // the creator hears of the joiner and hands it the role
  s.removePeer(1);
  ASSERT_TRUE(runUntil(s, 3, [&] { return s.seated(0); })) << "the creator waited for a peer that is gone";
  EXPECT_EQ(masterOf(s.peer(0)), 1);
  EXPECT_EQ(localSeat(s.peer(0)), 0);
  s.pilot(2)->allowedToPlay = true;
  ASSERT_TRUE(runUntil(s, 5, [&] { return s.seated(2); })) << "a later joiner is seated at once";
  s.run(2);
  for (size_t i : {0u, 2u}) {
    EXPECT_EQ(roomArray(s.peer(i), kPlayerSize), (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(unitsPerSeat(s.peer(i)), std::vector<int>(12, 1));
  }
}

// Two joiners enter as the master's line stalls: the peer after it takes the
// role once its first grace is over, and the seats the old master sent come
// after the change. Each joiner is seated once, and both get a unit at once.
TEST(SeatingRaces, SeatsInFlightWhenTheRoleMovesAreKeptOnce) {
  app::Session s(onlinePeers(3, false));
  s.pilot(1)->allowedToPlay = false;
  s.pilot(2)->allowedToPlay = false;
  ASSERT_TRUE(runUntil(s, 20, [&] { return s.seated(0); }));
  s.loopback()->setLink(1, slowUplink(5));  // what it sends from now on, the seats among it, comes late
  s.pilot(1)->allowedToPlay = true;
  s.pilot(2)->allowedToPlay = true;
  ASSERT_TRUE(runUntil(s, 8, [&] { return masterOf(s.peer(1)) == 2; })) << "the peer after the master took over";
  s.loopback()->setLink(1, {});
  ASSERT_TRUE(runUntil(s, connection::NetworkManagerCustom::kSeatsInFlightSeconds - 0.5,
                       [&] { return s.seated(1) && s.seated(2); }))
      << "the old master's seat for the third peer counts; the new master would give one only later";
  s.run(5);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("peer " + std::to_string(i + 1));
    EXPECT_EQ(masterOf(s.peer(i)), 2);
    EXPECT_EQ(roomArray(s.peer(i), kPlayerSize), (std::vector<int>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(unitsPerSeat(s.peer(i)), std::vector<int>(12, 1));
    EXPECT_EQ(humanUnitsByMaker(s.peer(i)), (std::map<net::PeerNumber, int>{{1, 1}, {2, 1}, {3, 1}}));
  }
}

// The master gives a newcomer's unit its health and shield as the unit
// arrives, and its line stalls with that write on it: the peer after it
// takes the role, and the write, sent before the change, still lands.
TEST(SeatingRaces, AHealthWriteTheOldMasterSentBeforeTheHandoverLands) {
  app::Session s(onlinePeers(2, false));
  s.pilot(1)->allowedToPlay = false;
  ASSERT_TRUE(runUntil(s, 20, [&] { return s.seated(0); }));
  s.pilot(1)->allowedToPlay = true;
  ASSERT_TRUE(runUntil(s, 20, [&] { return humanUnitsByMaker(s.peer(1)).count(2) == 1; }));
  s.loopback()->setLink(1, slowUplink(4.7));  // the master meets the unit in its next frame
  ASSERT_TRUE(runUntil(s, 8, [&] { return masterOf(s.peer(1)) == 2; }));
  s.loopback()->setLink(1, {});
  // Without the write its values stay at the 0 its seating cleared them to.
  auto given = [&](size_t i) {
    engine::World::Scope in(s.peer(i));
    combat::Player* joiner = unitInSeat(s.peer(i), 1);
    return joiner && joiner->netState.health() > 0 && joiner->netState.shield() > 0;
  };
  EXPECT_TRUE(runUntil(s, 2, [&] { return given(0) && given(1); }));
}

// Two players press Play in the same frame: one request each to join a room
// or make one, answered in turn, so they meet in one room and the seats
// fill as in any other match.
TEST(SeatingRaces, TwoPlayersWhoPressPlayTogetherMeetInOneRoom) {
  app::Session s(onlinePeers(2, false));
  ASSERT_TRUE(runUntil(s, 20, [&] { return s.seated(0) && s.seated(1); }));
  s.run(4);
  EXPECT_EQ(roomOf(s.peer(0)), roomOf(s.peer(1)));
  EXPECT_EQ(s.server()->roomCount(), 1u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE("peer " + std::to_string(i + 1));
    EXPECT_EQ(roomArray(s.peer(i), kPlayerSize), (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(unitsPerSeat(s.peer(i)), std::vector<int>(12, 1));
    EXPECT_EQ(humanUnitsByMaker(s.peer(i)), (std::map<net::PeerNumber, int>{{1, 1}, {2, 1}}));
  }
}
