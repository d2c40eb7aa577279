// Every seat holds one live unit again within two seconds of losing its
// last one, on every peer, whatever leaves together: two humans who die in
// one frame (the master among them), a master that leaves while it hands
// the role on, a joiner whose first message is slow, a bot that dies as a
// human takes its seat. The seat counts never go below 0, and a fresh unit
// starts with a fresh unit's values.
#include <gtest/gtest.h>

#include <algorithm>

#include "match_fixture.h"

using namespace match_test;
using connection::keys::kBotSize;
using connection::keys::kPlayerSize;

namespace {

constexpr double kRefillSeconds = 2;
constexpr int kFrames = 60;  // per second

// A seat is held on a peer by a live unit, or by a dead human who is still
// in the room (it watches its killer for five seconds before it leaves).
int holdersOfSeat(engine::World& world, int seat) {
  engine::World::Scope in(world);
  int holders = 0;
  for (combat::Player* p : world.findAll<combat::Player>(true)) {
    if (p->sceneObject().destroyQueued() || p->team() != seat) continue;
    const bool live = p->isAlive && p->sceneObject().activeInTree();
    const net::PeerState* owner = connection::room().peer(p->GetView().creator());
    const bool dyingHuman = !p->isAi && !p->isAlive && owner && owner->inRoom;
    if (live || dyingHuman) ++holders;
  }
  return holders;
}

// Watches every live peer's seats frame by frame: how long each seat goes
// without a holder, whether one ever has two, and whether a count goes below 0.
struct SeatWatch {
  app::Session& s;
  std::vector<std::vector<int>> emptyFrames;  // per peer, per seat: frames in a row without a holder
  int longestEmpty = 0;
  std::string longestWhere;
  std::vector<std::string> twice, negative;

  explicit SeatWatch(app::Session& session)
      : s(session), emptyFrames(session.peerCount(), std::vector<int>(connection::keys::kSeats, 0)) {}

  void look() {
    const std::vector<bool> taken = takenByHumans();
    for (size_t i = 0; i < s.peerCount(); ++i) {
      if (!s.alive(i) || !inMatch(i)) {
        std::fill(emptyFrames[i].begin(), emptyFrames[i].end(), 0);  // back in a match, it starts afresh
        continue;
      }
      for (int seat = 0; seat < connection::keys::kSeats; ++seat) {
        const int holders = holdersOfSeat(s.peer(i), seat);
        int& empty = emptyFrames[i][static_cast<size_t>(seat)];
        empty = holders == 0 && !taken[static_cast<size_t>(seat)] ? empty + 1 : 0;
        if (empty > longestEmpty) {
          longestEmpty = empty;
          longestWhere = "peer " + std::to_string(i) + ", seat " + std::to_string(seat);
        }
        if (holders > 1 && twice.size() < 5) twice.push_back(at(i) + "seat " + std::to_string(seat));
      }
      for (const std::string& key : {kPlayerSize, kBotSize})
        for (int n : roomArray(s.peer(i), key))
          if (n < 0 && negative.size() < 5) negative.push_back(at(i) + key + " " + std::to_string(n));
    }
  }
  void play(double seconds) {
    for (int f = 0; f < static_cast<int>(seconds * kFrames); ++f) {
      s.step();
      look();
    }
  }
  // The seats that a human in the match has taken, by its own account: its
  // unit may still be on its way to the others (on a slow line, for seconds).
  std::vector<bool> takenByHumans() {
    std::vector<bool> taken(connection::keys::kSeats, false);
    for (size_t i = 0; i < s.peerCount(); ++i) {
      if (!s.alive(i) || !inMatch(i)) continue;
      engine::World::Scope in(s.peer(i));
      if (!connection::PlayerExtensions::HasTeam(connection::localPeer())) continue;
      const int seat = connection::PlayerExtensions::GetTeam(connection::localPeer());
      if (seat >= 0 && seat < connection::keys::kSeats) taken[static_cast<size_t>(seat)] = true;
    }
    return taken;
  }
  // A peer that has left the match (back on the menu) watches nothing.
  bool inMatch(size_t i) {
    engine::World::Scope in(s.peer(i));
    return connection::room().inRoom() && s.peer(i).activeSceneIndex() == 1;
  }
  std::string at(size_t i) {
    return "peer " + std::to_string(i) + " at " + std::to_string(s.peer(i).time().realSeconds()) + " s: ";
  }
  void expectEverySeatRefilledInTime() {
    EXPECT_LE(longestEmpty, static_cast<int>(kRefillSeconds * kFrames))
        << longestWhere << " went " << static_cast<double>(longestEmpty) / kFrames << " s without a unit";
    EXPECT_TRUE(twice.empty()) << twice.front();
    EXPECT_TRUE(negative.empty()) << negative.front();
  }
};

// The master's judgement of a killing hit, as a projectile of no one's would bring it.
void killOnTheMaster(app::Session& s, size_t master, combat::Player& unit) { killWithAShot(s.peer(master), unit); }

std::vector<int> seatedHumans(app::Session& s, const std::vector<size_t>& peers) {
  std::vector<int> humans(connection::keys::kSeats, 0);
  for (size_t i : peers) ++humans[static_cast<size_t>(localSeat(s.peer(i)))];
  return humans;
}

bool leftTheRoom(app::Session& s, size_t i) {
  engine::World::Scope in(s.peer(i));
  return !connection::room().inRoom();
}

net::LinkPair slowUplink(double seconds) { return {{seconds, 0, 0}, {}}; }

// Peer `joiner` connects, then its messages take four seconds to the server,
// its first one among them: true once the master (peer 0) has seated it.
bool connectOnASlowLine(app::Session& s, size_t joiner) {
  if (!runUntil(s, 20, [&] {
        engine::World::Scope in(s.peer(joiner));
        return connection::room().isConnected();
      }))
    return false;
  s.loopback()->setLink(s.loopback()->lastConnectionId(), slowUplink(4));
  const std::vector<int> before = roomArray(s.peer(0), kPlayerSize);
  return runUntil(s, 10, [&] { return roomArray(s.peer(0), kPlayerSize) != before; });
}

}  // namespace

// The master and another human die in one frame. Both watch their killer
// for five seconds and leave together: the first leave reaches a master that
// is itself leaving, and the peer that inherits the role after both must
// still free that seat and seat a bot in it.
TEST(SeatRefill, TwoHumansWhoDieTogetherTheMasterAmongThemLeaveNoSeatEmpty) {
  app::Session s(onlinePeers(3));
  ASSERT_TRUE(seatInPeace(s));
  s.run(1);
  ASSERT_EQ(masterOf(s.peer(2)), localOf(s.peer(0)));
  // The master is on a slower line: the other human's leave reaches the room
  // just after the master has left it, before the room knows it has.
  s.loopback()->setLink(1, net::LinkPair::both({0.1, 0, 0}));
  s.pilot(0)->allowedToPlay = false;  // the dead stay on the menu
  s.pilot(1)->allowedToPlay = false;
  combat::Player* master = unitInSeat(s.peer(0), localSeat(s.peer(0)));
  combat::Player* other = unitInSeat(s.peer(0), localSeat(s.peer(1)));
  ASSERT_TRUE(master && other);
  killOnTheMaster(s, 0, *master);
  killOnTheMaster(s, 0, *other);
  SeatWatch watch(s);
  ASSERT_TRUE(runUntil(s, 8, [&] {
    watch.look();
    return leftTheRoom(s, 0) && leftTheRoom(s, 1);
  }));
  watch.play(4);
  watch.expectEverySeatRefilledInTime();
  EXPECT_EQ(masterOf(s.peer(2)), localOf(s.peer(2)));
  EXPECT_EQ(roomArray(s.peer(2), kPlayerSize), seatedHumans(s, {2}));
  EXPECT_EQ(unitsPerSeat(s.peer(2)), std::vector<int>(12, 1));
}

// The master hands the role on and leaves at once, and a human leaves just
// before: the leave reaches the room while the role is on its way, so the
// peer that gets it hears of it as no master. It frees that seat all the same.
TEST(SeatRefill, AHumanWhoLeavesWhileTheLeavingMasterHandsTheRoleOnGetsABotInItsSeat) {
  app::Session s(onlinePeers(3));
  ASSERT_TRUE(seatInPeace(s));
  s.run(1);
  const net::PeerNumber heir = localOf(s.peer(1));
  s.loopback()->setLink(1, slowUplink(0.05));  // the master's news reach the room three frames late
  SeatWatch watch(s);
  s.removePeer(2);  // the human
  {
    engine::World::Scope in(s.peer(0));
    connection::room().setMaster(heir);  // the service moves the role
  }
  s.removePeer(0);  // and the master's program ends before it hears of the leave
  watch.play(4);
  watch.expectEverySeatRefilledInTime();
  EXPECT_EQ(masterOf(s.peer(1)), heir);
  EXPECT_EQ(roomArray(s.peer(1), kPlayerSize), seatedHumans(s, {1}));
  EXPECT_EQ(unitsPerSeat(s.peer(1)), std::vector<int>(12, 1));
}

// The master seats a joiner whose line is slow (4 s towards the server) and
// leaves. The next master hears nothing from the joiner for longer than it
// waits for seats in flight: the joiner is counted in the seat it was given,
// and gets no second one (which it would never take, leaving that seat empty).
TEST(SeatRefill, AJoinerWhoseFirstMessageTakesFourSecondsIsSeatedOnce) {
  app::Session s(onlinePeers(3));
  s.pilot(2)->setEnabled(false);  // on the menu until the test lets it play
  ASSERT_TRUE(runUntil(s, 20, [&] { return s.seated(0) && s.seated(1); }));
  keepThePeace(s);
  s.run(1);
  ASSERT_EQ(masterOf(s.peer(1)), localOf(s.peer(0)));
  s.pilot(2)->setEnabled(true);
  ASSERT_TRUE(connectOnASlowLine(s, 2)) << "the master seats it";
  s.removePeer(0);
  SeatWatch watch(s);
  ASSERT_TRUE(runUntil(s, 10, [&] {
    watch.look();
    return s.seated(2);
  }));
  keepThePeace(s);
  watch.play(8);
  watch.expectEverySeatRefilledInTime();
  for (size_t i : {1u, 2u}) {
    SCOPED_TRACE("peer " + std::to_string(i));
    EXPECT_EQ(roomArray(s.peer(i), kPlayerSize), seatedHumans(s, {1, 2}));
    EXPECT_EQ(unitsPerSeat(s.peer(i)), std::vector<int>(12, 1));
  }
}

// A bot dies in the frame a joiner takes its seat. The seat's bot goes once:
// the dead one is not counted out a second time, which left its replacement
// beside the joiner with "botSize" at 0, and below 0 once that one died.
TEST(SeatRefill, ABotThatDiesAsAJoinerTakesItsSeatIsCountedOutOnce) {
  app::Session s(onlinePeers(2, false));
  s.pilot(1)->allowedToPlay = false;
  ASSERT_TRUE(runUntil(s, 20, [&] { return s.seated(0); }));
  keepThePeace(s);
  s.pilot(1)->setEnabled(true);  // it has yet to press Play
  s.run(1);
  s.pilot(1)->allowedToPlay = true;
  for (int i = 0; i < 600 && leftTheRoom(s, 1); ++i) s.stepOnly({1});
  ASSERT_FALSE(leftTheRoom(s, 1)) << "the joiner is in the room";
  combat::Player* bot = unitInSeat(s.peer(0), 1);
  ASSERT_TRUE(bot && bot->isAi);
  killOnTheMaster(s, 0, *bot);  // the master hears of the joiner in its next frame
  SeatWatch watch(s);
  ASSERT_TRUE(runUntil(s, 10, [&] {
    watch.look();
    return s.seated(1);
  }));
  keepThePeace(s);
  watch.play(1);
  ASSERT_EQ(localSeat(s.peer(1)), 1);
  auto killTheBotIn = [&](int seat) {
    engine::World::Scope in(s.peer(0));
    for (combat::Player* p : s.peer(0).findAll<combat::Player>())
      if (p->isAi && p->isAlive && !p->sceneObject().destroyQueued() && p->team() == seat)
        return killOnTheMaster(s, 0, *p);
  };
  killTheBotIn(1);  // the replacement, if it is still there beside the joiner
  watch.play(1);
  killTheBotIn(2);
  watch.play(2);
  watch.expectEverySeatRefilledInTime();
  for (size_t i : {0u, 1u}) {
    SCOPED_TRACE("peer " + std::to_string(i));
    EXPECT_EQ(roomArray(s.peer(i), kBotSize), (std::vector<int>{0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(unitsPerSeat(s.peer(i)), std::vector<int>(12, 1));
  }
}

// A joiner's seat keeps its bot until the joiner's unit comes, four seconds
// on its slow line; a bot that dies meanwhile is replaced at once, and the
// joiner's unit, once there, takes the seat from the replacement on every peer.
TEST(SeatRefill, ASeatHeldForASlowJoinerIsNeverLeftEmptyWhileItsUnitComes) {
  app::Session s(onlinePeers(2, false));
  s.pilot(1)->allowedToPlay = false;
  ASSERT_TRUE(runUntil(s, 20, [&] { return s.seated(0); }));
  keepThePeace(s);
  s.pilot(1)->setEnabled(true);
  s.run(1);
  s.pilot(1)->allowedToPlay = true;
  ASSERT_TRUE(connectOnASlowLine(s, 1)) << "the master seats it";
  const int seat = 1;  // the first seat a bot held
  ASSERT_EQ(roomArray(s.peer(0), kPlayerSize)[seat], 1);
  s.run(0.5);
  combat::Player* bot = unitInSeat(s.peer(0), seat);
  ASSERT_TRUE(bot && bot->isAi) << "the bot stays while the joiner's unit is on its way";
  const engine::Ref<combat::Player> dead(bot);
  killOnTheMaster(s, 0, *bot);
  s.run(1);
  EXPECT_FALSE(dead) << "the dead bot has gone";
  combat::Player* next = unitInSeat(s.peer(0), seat);
  ASSERT_TRUE(next && next->isAi && next->isAlive) << "a new bot holds the seat";
  ASSERT_TRUE(runUntil(s, 10, [&] {
    combat::Player* unit = unitInSeat(s.peer(0), seat);
    return unit && !unit->isAi;
  })) << "the joiner's unit comes";
  keepThePeace(s);
  s.run(1);
  for (size_t i : {0u, 1u}) {
    SCOPED_TRACE("peer " + std::to_string(i));
    EXPECT_EQ(unitsPerSeat(s.peer(i)), std::vector<int>(12, 1));
    EXPECT_EQ(roomArray(s.peer(i), kBotSize)[seat], 0);
    EXPECT_EQ(roomArray(s.peer(i), kPlayerSize)[seat], 1);
  }
}

// A joiner's unit reaches the room as the master that seated it leaves: the
// master hears of the unit too late, and the next master met it before it
// had the role. The unit still starts as a fresh unit (full health, shield
// 10), not with the nothing its seat held, which the first hit would end.
TEST(SeatRefill, AJoinersUnitThatArrivesAsTheMasterLeavesStartsWithFreshValues) {
  app::Session s(onlinePeers(3));
  s.pilot(2)->setEnabled(false);  // on the menu until the test lets it play
  ASSERT_TRUE(runUntil(s, 20, [&] { return s.seated(0) && s.seated(1); }));
  keepThePeace(s);
  s.run(1);
  ASSERT_EQ(masterOf(s.peer(1)), localOf(s.peer(0)));
  s.loopback()->setLink(1, {{}, {0.5, 0, 0}});  // the master hears everything half a second late
  s.pilot(2)->setEnabled(true);
  ASSERT_TRUE(runUntil(s, 20, [&] { return humanUnitsByMaker(s.peer(1)).size() == 3; })) << "the joiner's unit";
  s.removePeer(0);
  ASSERT_TRUE(runUntil(s, 3, [&] { return s.seated(2) && masterOf(s.peer(1)) == localOf(s.peer(1)); }));
  s.run(1);
  const int seat = localSeat(s.peer(2));
  for (size_t i : {1u, 2u}) {
    SCOPED_TRACE("peer " + std::to_string(i));
    combat::Player* unit = unitInSeat(s.peer(i), seat);
    ASSERT_TRUE(unit && !unit->isAi);
    engine::World::Scope in(s.peer(i));
    EXPECT_EQ(unit->netState.health(), unit->maxHealth);
    EXPECT_EQ(unit->netState.shield(), combat::Player::kStartShield);
  }
}

// A minute of fighting on a phone network: humans die and come back under
// new numbers, the master among them, so the role moves while seats empty
// and fill. No seat goes two seconds without a unit, none shows two, and no
// count goes below 0.
TEST(SeatRefill, AMinuteOfFightingOnAPhoneNetworkLeavesNoSeatEmptyForLong) {
  app::SessionOptions o = onlinePeers(4);
  o.loopback.link = net::LinkPair::both({0.08, 0.04, 0.03});
  app::Session s(o);
  ASSERT_TRUE(runUntil(s, 40, [&] { return s.seated(0) && s.seated(1) && s.seated(2) && s.seated(3); }));
  SeatWatch watch(s);
  watch.play(60);
  watch.expectEverySeatRefilledInTime();
}
