#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "combat/bullet.h"
#include "combat/damage.h"
#include "connection/connection_calls.h"
#include "scene/pool_manager.h"
#include "match_fixture.h"

using namespace match_test;

// A master that falls silent (its program hangs) loses the role after one
// second without pings, and only to the peer after it.
TEST(MasterWatchdog, ThePeerAfterTheMasterTakesOverAfterASecondOfSilence) {
  app::Session s(onlinePeers(3));
  ASSERT_TRUE(runUntil(s, 20, [&] { return s.seated(0) && s.seated(1) && s.seated(2); }));
  s.run(5);  // past every unit's grace period
  ASSERT_EQ(masterOf(s.peer(1)), 1);
  // The last ping came at most half a second before the freeze, so the
  // silence passes one second between 0.5 and 1 s after it.
  for (int i = 0; i < 24; ++i) s.stepOnly({1, 2});
  EXPECT_EQ(masterOf(s.peer(1)), 1);
  EXPECT_EQ(masterOf(s.peer(2)), 1);
  for (int i = 0; i < 42; ++i) s.stepOnly({1, 2});
  EXPECT_EQ(masterOf(s.peer(1)), 2);
  EXPECT_EQ(masterOf(s.peer(2)), 2) << "the third peer never asked for the role";
}

// Pings from a peer that is not the master do not keep a hung master in its role.
TEST(MasterWatchdog, PingsFromAnotherPeerDoNotHoldTheTakeoverBack) {
  app::Session s(onlinePeers(3));
  ASSERT_TRUE(runUntil(s, 20, [&] { return s.seated(0) && s.seated(1) && s.seated(2); }));
  s.run(5);
  ASSERT_EQ(masterOf(s.peer(1)), 1);
  auto forgePings = [&] {
    engine::World::Scope in(s.peer(2));
    for (combat::Player* unit : s.peer(2).findAll<combat::Player>())
      if (!unit->isAi) net::sendTo(unit->GetView(), 2, connection_calls::kCheckNetworkLag);
  };
  for (int i = 0; i < 66; ++i) {
    forgePings();
    s.stepOnly({1, 2});
  }
  EXPECT_EQ(masterOf(s.peer(1)), 2);
  EXPECT_TRUE(s.peer(1).log().contains(engine::LogLevel::Info,
                                       "network: CheckNetworkLag from peer 3 ignored: only the master sends it"));
}

TEST(MasterWatchdog, TheNextPeerWrapsToTheLowestAndAloneThereIsNone) {
  struct Case {
    std::vector<net::PeerNumber> peers;
    net::PeerNumber master, next;
  };
  const Case cases[] = {{{1}, 1, 0}, {{1, 2, 3}, 1, 2}, {{1, 2, 3}, 3, 1}, {{2, 5, 9}, 5, 9}, {{2, 5, 9}, 9, 2}};
  for (const Case& c : cases) EXPECT_EQ(connection::nextPeerAfterMaster(c.peers, c.master), c.next) << c.master;
}

TEST(LateJoiner, BuildsEveryUnitOnceFromTheBufferedCalls) {
  auto trace = std::shared_ptr<std::FILE>(std::tmpfile(), [](std::FILE* f) { std::fclose(f); });
  app::SessionOptions o = onlinePeers(2, false);
  o.trace = trace;
  app::Session s(o);
  s.pilot(1)->allowedToPlay = false;
  ASSERT_TRUE(runUntil(s, 10, [&] { return s.seated(0); }));
  s.run(3);
  s.pilot(1)->allowedToPlay = true;
  ASSERT_TRUE(runUntil(s, 10, [&] { return s.seated(1); }));
  s.run(2);
  std::vector<combat::Player*> seen = units(s.peer(1));
  EXPECT_EQ(seen.size(), 12u);
  for (combat::Player* p : seen) EXPECT_TRUE(p->assembled) << p->name();
  std::fflush(trace.get());
  std::rewind(trace.get());
  std::map<int, int> assemblies;  // view -> count, on the late joiner
  char line[1024];
  std::map<int, int> seatOfTeam;
  while (std::fgets(line, sizeof line, trace.get())) {
    auto j = nlohmann::json::parse(line);
    if (j["peer"] == 2 && j["ev"] == "assemble") ++assemblies[j["team"].get<int>()];
  }
  // Bot 1 was built before the joiner took its slot; then the joiner's own unit.
  EXPECT_EQ(assemblies.size(), 12u);
  for (auto& [team, n] : assemblies) EXPECT_EQ(n, team == 1 ? 2 : 1) << "team " << team;
  engine::World::Scope in(s.peer(1));
  auto* gm = connection::GameManager::GetInstance();
  EXPECT_FALSE(gm->ui->loadingScreen->activeFlag());
}

// One phone on a bad line (a third of its packets lost each way) moves the
// role nowhere, whichever peer it is: the master, the peer after it or the last.
TEST(MasterWatchdog, OneLossyPeerDoesNotMoveTheRole) {
  for (net::ConnectionId lossy : {1u, 2u, 3u}) {
    SCOPED_TRACE("lossy connection " + std::to_string(lossy));
    app::Session s(onlinePeers(3));
    MasterChanges changes(s);
    s.loopback()->setLink(lossy, net::LinkPair::both({0.05, 0.02, 0.3}));
    ASSERT_TRUE(runUntil(s, 60, [&] { return s.seated(0) && s.seated(1) && s.seated(2); }));
    keepThePeace(s);
    s.run(20);
    EXPECT_EQ(changes.total(), 0u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(masterOf(s.peer(i)), 1);
  }
}

namespace {
// The first and third peers seated and at peace; the second stays on the
// menu until the test lets it press Play.
bool seatAllButTheJoiner(app::Session& s) {
  s.pilot(1)->allowedToPlay = false;
  if (!runUntil(s, 20, [&] { return s.seated(0) && s.seated(2); })) return false;
  keepThePeace(s);
  s.pilot(1)->setEnabled(true);  // it has yet to press Play
  return true;
}
}  // namespace

// The master leaves and the next master's removal of its unit is slow to
// reach the server: a peer that joins meanwhile hears of that unit from the
// room's store, and must not show it, nor count it in the seat it held.
TEST(LateJoiner, NeverShowsTheUnitOfAPlayerWhoHasLeft) {
  app::Session s(onlinePeers(3, false));
  ASSERT_TRUE(seatAllButTheJoiner(s));
  s.run(5);
  const int32_t leaversUnit = [&] {
    engine::World::Scope in(s.peer(0));
    return connection::GameManager::GetInstance()->localPlayer->GetView().viewId();
  }();
  const net::ConnectionId nextMaster = 2;  // the joiner has not connected yet
  s.loopback()->setLink(nextMaster, net::LinkPair{{2.0, 0, 0}, {}});
  s.removePeer(0);
  s.pilot(1)->allowedToPlay = true;
  auto leaversUnitShown = [&] {
    engine::World& joiner = s.peer(1);
    engine::World::Scope in(joiner);
    for (combat::Player* p : joiner.findAll<combat::Player>())
      if (p->GetView().viewId() == leaversUnit && p->isAlive && p->sceneObject().activeInTree() &&
          !p->sceneObject().destroyQueued())
        return true;
    return false;
  };
  EXPECT_FALSE(runUntil(s, 3, leaversUnitShown));
  engine::World::Scope in(s.peer(1));
  EXPECT_TRUE(connection::room().inRoom()) << "the joiner came in while the unit was still kept";
}

// A master that stalls right after it replaced a dead bot sends that
// replacement when it wakes, after the next master has filled the seat: a
// bot from a peer that no longer holds the role is never shown and is removed.
TEST(MasterWatchdog, ABotFromAPeerThatIsNotTheMasterIsRemovedAndNeverShown) {
  app::Session s(onlinePeers(3));
  ASSERT_TRUE(runUntil(s, 20, [&] { return s.seated(0) && s.seated(1) && s.seated(2); }));
  keepThePeace(s);
  s.run(1);
  const size_t deposed = masterOf(s.peer(1)) == localOf(s.peer(1)) ? 2 : 1;
  const int32_t stale = [&] {
    engine::World::Scope in(s.peer(deposed));
    auto* manager = connection::NetworkManagerCustom::GetInstance();
    return connection::netInstantiate(manager->AiTemplates[7], {0, 1, 0}, glm::quat(1, 0, 0, 0))
        ->component<net::NetView>()
        ->viewId();
  }();
  auto shownSomewhere = [&] {
    for (size_t i = 0; i < 3; ++i) {
      engine::World::Scope in(s.peer(i));
      for (combat::Player* p : s.peer(i).findAll<combat::Player>())
        if (p->GetView().viewId() == stale && !p->GetView().isMine() && !p->sceneObject().destroyQueued()) return true;
    }
    return false;
  };
  EXPECT_FALSE(runUntil(s, 1, shownSomewhere));
  for (size_t i = 0; i < 3; ++i) {
    engine::World::Scope in(s.peer(i));
    bool kept = false;
    for (combat::Player* p : s.peer(i).findAll<combat::Player>(true))
      kept |= p->GetView().viewId() == stale && !p->sceneObject().destroyQueued();
    EXPECT_FALSE(kept) << "peer " << i << " still holds the stale bot";
  }
}

// A master announces a human's death and leaves; a peer that joins in the
// five seconds before that human leaves hears the death from the room's
// store, from a peer no longer in the room, and still keeps the unit hidden.
TEST(LateJoiner, HearsADeathAnnouncedByAMasterThatHasLeft) {
  app::Session s(onlinePeers(3, false));
  ASSERT_TRUE(seatAllButTheJoiner(s));
  s.run(1);
  const size_t master = masterOf(s.peer(0)) == localOf(s.peer(0)) ? 0 : 2;
  const int32_t victim = [&] {
    engine::World::Scope in(s.peer(master));
    combat::Player& unit = *unitInSeat(s.peer(master), localSeat(s.peer(2 - master)));
    killWithAShot(s.peer(master), unit);
    return unit.GetView().viewId();
  }();
  s.run(0.5);
  s.removePeer(master);
  s.pilot(1)->allowedToPlay = true;
  ASSERT_TRUE(runUntil(s, 3, [&] { return s.seated(1); }));
  engine::World::Scope in(s.peer(1));
  combat::Player* heard = nullptr;
  for (combat::Player* p : s.peer(1).findAll<combat::Player>(true))
    if (p->GetView().viewId() == victim) heard = p;
  ASSERT_NE(heard, nullptr) << "the joiner came in while the dead unit was still kept";
  EXPECT_FALSE(heard->sceneObject().activeInTree()) << "the dead unit is shown";
}
