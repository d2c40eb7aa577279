// Every peer tells one story of a death: the same seat and the same killer,
// also on a peer where the killer's unit has gone before the death comes (a
// bot whose seat a human took goes there at once, while its last shot is
// still judged on the master).
#include <gtest/gtest.h>

#include <map>

#include "combat/death_news.h"
#include "match_fixture.h"

using namespace match_test;

TEST(DeathStory, EveryPeerNamesTheKillersSeatThoughItsUnitHasGoneFromOne) {
  app::Session s(onlinePeers(3));
  ASSERT_TRUE(seatInPeace(s));
  s.run(1);
  const size_t master = 0, stranger = 2;
  ASSERT_EQ(masterOf(s.peer(1)), localOf(s.peer(master)));
  const int killerSeat = 5, victimSeat = 6;  // two bots, far from the humans' seats
  std::map<size_t, std::vector<combat::Death>> told;
  std::vector<engine::Subscription> listening;
  for (size_t i = 0; i < s.peerCount(); ++i)
    listening.push_back(combat::deathNews(s.peer(i)).subscribe([&told, i](const combat::Death& d) { told[i].push_back(d); }));

  {  // the killer's copy goes from one peer, as a replaced bot's does
    combat::Player* copy = unitInSeat(s.peer(stranger), killerSeat);
    ASSERT_TRUE(copy && copy->isAi);
    engine::World::Scope in(s.peer(stranger));
    s.peer(stranger).destroy(copy->sceneObject());
  }
  s.run(0.1);
  // Its last shot kills the victim, as the master judges it.
  combat::Player* killer = unitInSeat(s.peer(master), killerSeat);
  combat::Player* victim = unitInSeat(s.peer(master), victimSeat);
  ASSERT_TRUE(killer && victim);
  killWithAShot(s.peer(master), *victim, killer);
  s.run(1);
  for (size_t i = 0; i < s.peerCount(); ++i) {
    SCOPED_TRACE("peer " + std::to_string(i));
    ASSERT_EQ(told[i].size(), 1u);
    EXPECT_EQ(told[i][0].team, victimSeat);
    EXPECT_EQ(told[i][0].by, killerSeat);
  }
}
