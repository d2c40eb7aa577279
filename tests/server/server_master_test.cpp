// The master role cannot be taken from a master that is still heard from;
// what a master may do is what the game needs of it and no more.
#include <gtest/gtest.h>

#include "arena.h"

namespace server {
namespace {

using net::Refusal;
using testing::Arena;
using testing::CoreHarness;
namespace op = net::op;
namespace ev = net::ev;

// The master's watchdog ping: a call to one peer, every half second.
void ping(CoreHarness& h, ConnectionId master, net::PeerNumber to) {
  h.send(master, op::RemoteCall{net::CallTarget::Peer, to, 1001, "CheckNetworkLag", {}});
}

net::PeerNumber masterOf(const CoreHarness& h, const std::string& room) { return h.core.findRoom(room)->master(); }

// Must show: a hostile peer cannot claim the role while the master speaks,
// and can once the master has been silent for the set time.
TEST(MasterClaim, RefusedWhileTheMasterPingsGrantedAfterASecondOfSilence) {
  Arena arena;
  CoreHarness& h = arena.h;
  const ConnectionId hostile = arena.join("Mal");  // peer 3
  double t = 1.0;                                  // past the newcomer's own wait
  struct Claim {
    double at;  // seconds after the master's last ping
    bool granted;
  };
  const Claim claims[] = {{0.0, false}, {0.5, false}, {0.99, false}, {1.0, true}};
  for (const Claim& claim : claims) {
    h.core.tick(t);
    ping(h, arena.master, 2);
    h.core.tick(t + claim.at);
    h.send(hostile, op::SetMaster{3});
    const auto refused = h.take<ev::Refused>(hostile);
    EXPECT_EQ(refused.empty(), claim.granted) << claim.at;
    if (!claim.granted) {
      ASSERT_EQ(refused.size(), 1u);
      EXPECT_EQ(refused[0].reason, Refusal::MasterActive);
      EXPECT_EQ(masterOf(h, "r"), 1) << claim.at;
      EXPECT_TRUE(h.take<ev::MasterChanged>(arena.peer).empty());
    }
    t += 2.0;
  }
  EXPECT_EQ(masterOf(h, "r"), 3);
  EXPECT_EQ(h.take<ev::MasterChanged>(arena.peer).at(0).master, 3);
  EXPECT_TRUE(h.dropped.empty());  // a refused claim is an answer, not a drop
  EXPECT_TRUE(h.log.contains(engine::LogLevel::Info, "refused set master from connection 5 (room r, peer 3): "
                                                     "the master is active (master 1 heard from 0 ms ago)"));
  EXPECT_EQ(masterOf(h, "s"), 1);
  arena.expectUnharmed("claims");
}

// A master appointed by a leave hears of it a hop later and pings only then,
// but plays on meanwhile: whatever it sends counts as heard, as it does for
// its peers' watchdogs, so nobody claims the role of a master at play.
TEST(MasterClaim, AMasterHeardFromInAnyWayKeepsTheRole) {
  Arena arena;
  CoreHarness& h = arena.h;
  const ConnectionId hostile = arena.join("Mal");  // peer 3
  h.core.tick(3.0);
  h.send(arena.master, op::Ping{3.0});  // no watchdog ping: its clock's
  h.core.tick(3.9);
  h.send(hostile, op::SetMaster{3});
  EXPECT_EQ(h.take<ev::Refused>(hostile).at(0).reason, Refusal::MasterActive);
  h.send(arena.master, op::SetRoomProps{{{"x", net::Value::i32(1)}}, {}});
  h.core.tick(4.8);
  h.send(hostile, op::SetMaster{3});
  EXPECT_EQ(h.take<ev::Refused>(hostile).at(0).reason, Refusal::MasterActive);
  h.core.tick(5.0);
  h.send(hostile, op::SetMaster{3});
  EXPECT_EQ(masterOf(h, "r"), 3) << "a second of silence after its last word";
}

// The silence counts from the latest of the master's last ping, its
// appointment and the claimant's arrival, so nobody claims the role of a
// master it never had a chance to hear.
TEST(MasterClaim, NeitherAFreshMasterNorAFreshPeerIsOvertaken) {
  Arena arena;
  CoreHarness& h = arena.h;
  h.core.tick(5.0);  // the master has sent no ping at all
  const ConnectionId newcomer = arena.join("New");
  h.send(newcomer, op::SetMaster{3});
  EXPECT_EQ(h.take<ev::Refused>(newcomer).at(0).reason, Refusal::MasterActive);

  h.send(arena.master, op::SetMaster{2});  // handed over at t = 5
  h.core.tick(5.5);
  h.send(newcomer, op::SetMaster{3});
  EXPECT_EQ(h.take<ev::Refused>(newcomer).at(0).reason, Refusal::MasterActive);
  h.core.tick(6.0);
  h.send(newcomer, op::SetMaster{3});
  EXPECT_EQ(masterOf(h, "r"), 3);
}

// The room's maker hands the role to a joiner while it loads the match, and
// takes it back by its seating watch while the joiner, now master, speaks.
TEST(MasterClaim, ThePeerThatHandedTheRoleOverMayTakeItBack) {
  Arena arena;
  CoreHarness& h = arena.h;
  const ConnectionId third = arena.join("Mal");
  h.send(arena.master, op::SetMaster{2});
  h.core.tick(30.0);
  ping(h, arena.peer, 1);
  h.send(third, op::SetMaster{3});
  EXPECT_EQ(h.take<ev::Refused>(third).at(0).reason, Refusal::MasterActive);
  h.send(arena.master, op::SetMaster{1});
  EXPECT_EQ(masterOf(h, "r"), 1);
  EXPECT_TRUE(h.take<ev::Refused>(arena.master).empty());

  // Once back, the peer it had handed the role to has no such claim on it.
  ping(h, arena.master, 2);
  h.send(arena.peer, op::SetMaster{2});
  EXPECT_EQ(h.take<ev::Refused>(arena.peer).at(0).reason, Refusal::MasterActive);
  h.send(arena.peer, op::SetMaster{3});  // nor may it hand on what it does not hold
  EXPECT_EQ(h.take<ev::Refused>(arena.peer).at(0).reason, Refusal::NotAllowed);
  EXPECT_EQ(masterOf(h, "r"), 1);
}

TEST(MasterClaim, WhenTheMasterLeavesTheLowestNumberTakesOverAtOnce) {
  Arena arena;
  CoreHarness& h = arena.h;
  const ConnectionId third = arena.join("Mal");
  h.send(arena.master, op::LeaveRoom{});
  EXPECT_EQ(masterOf(h, "r"), 2);
  h.send(third, op::SetMaster{3});  // the new master has only just got the role
  EXPECT_EQ(h.take<ev::Refused>(third).at(0).reason, Refusal::MasterActive);
}

// Rights a master does not need are not a master's: the room stays on the
// match scene, and what a peer holds or kept stays its own.
TEST(MasterRights, AMasterCannotLoadOtherScenesTakeOverUnitsOrEraseOthersCalls) {
  Arena arena;
  CoreHarness& h = arena.h;
  h.send(arena.peer, op::Instantiate{"Player", {}, {}, 0, {}, {2001}});
  h.send(arena.peer, op::RemoteCall{net::CallTarget::AllBufferedViaServer, 0, 2001, "AssembleTorvane", {}});
  h.send(arena.master, op::RemoteCall{net::CallTarget::AllBufferedViaServer, 0, 2001, "Note", {}});
  h.clear();

  h.send(arena.master, op::LoadScene{0});  // back to the menu, for everyone
  EXPECT_EQ(h.take<ev::Refused>(arena.master).at(0).reason, Refusal::SceneNotAllowed);
  EXPECT_TRUE(h.take<ev::SceneLoaded>(arena.peer).empty());
  h.send(arena.master, op::TransferOwnership{2001, 1});
  EXPECT_EQ(h.take<ev::Refused>(arena.master).at(0).reason, Refusal::NotAllowed);
  h.send(arena.master, op::RemoveBufferedCalls{2001});  // only its own note goes
  const auto& kept = h.core.findRoom("r")->buffer().entries();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].sender, 2);
  EXPECT_EQ(h.core.findRoom("r")->views().at(2001).owner, 2);
  EXPECT_TRUE(h.log.contains(engine::LogLevel::Info, "refused load scene from connection 1 (room r, peer 1): "
                                                     "scene not allowed (scene 0)"));
  arena.expectUnharmed("a master overstepping");
}

}  // namespace
}  // namespace server

namespace server {
namespace {

// A master writes a newcomer's health just as the role moves: the write it
// sent before it heard of the change lands. After a moment it is a peer like
// any other again, and no peer ever writes another's values.
TEST(MasterRights, ThePreviousMastersWritesLandForAMomentAfterTheChange) {
  Arena arena;
  CoreHarness& h = arena.h;
  const ConnectionId third = arena.join("Cy");  // peer 3
  auto writeHealth = [&](ConnectionId from, net::PeerNumber of) {
    h.send(from, op::SetPeerProps{of, {{"health", net::Value::u8(10)}}, {}});
    return h.take<ev::Refused>(from);
  };
  h.core.tick(10.0);
  h.send(arena.master, op::SetMaster{2});
  h.core.tick(10.0 + net::kPreviousMasterGraceSeconds - 0.1);
  EXPECT_TRUE(writeHealth(arena.master, 3).empty()) << "sent before it heard";
  EXPECT_EQ(h.take<ev::PeerPropsChanged>(third).back().sender, 1);
  EXPECT_EQ(writeHealth(third, 2).at(0).reason, Refusal::NotAllowed) << "never a master";
  h.send(arena.master, op::SetPeerProps{3, {{"team", net::Value::u8(4)}}, {}});
  EXPECT_EQ(h.take<ev::Refused>(arena.master).at(0).reason, Refusal::NotAllowed) << "a seat is a peer's own";
  h.core.tick(10.0 + net::kPreviousMasterGraceSeconds);
  EXPECT_EQ(writeHealth(arena.master, 3).at(0).reason, Refusal::NotAllowed) << "the moment has passed";
  EXPECT_TRUE(writeHealth(arena.peer, 3).empty()) << "the new master writes";
  arena.expectUnharmed("writes around a handover");
}

// Calls carry whether their sender spoke for the master: a master that
// handed the role over still does for a moment (what it decided before it
// heard of the change), one whose role was claimed after its silence never.
TEST(MasterRights, CallsOfAMasterThatHandedOverCountAsTheMastersForAMoment) {
  Arena arena;
  CoreHarness& h = arena.h;
  const ConnectionId third = arena.join("Cy");  // peer 3
  auto markOfCallFrom = [&](ConnectionId from) {
    h.send(from, op::RemoteCall{net::CallTarget::Others, 0, {1001, "Instantiate", {}}});
    auto calls = h.take<ev::Call>(third == from ? arena.master : third);
    return !calls.empty() && calls.back().byMaster;
  };
  h.core.tick(10.0);
  EXPECT_TRUE(markOfCallFrom(arena.master));
  h.send(arena.master, op::SetMaster{2});
  h.core.tick(10.0 + net::kPreviousMasterGraceSeconds - 0.1);
  EXPECT_TRUE(markOfCallFrom(arena.master)) << "sent before it heard of the handover";
  EXPECT_TRUE(markOfCallFrom(arena.peer)) << "the new master";
  EXPECT_FALSE(markOfCallFrom(third)) << "never a master";
  h.core.tick(10.0 + net::kPreviousMasterGraceSeconds);
  EXPECT_FALSE(markOfCallFrom(arena.master)) << "the moment has passed";

  // Peer 2 goes silent and peer 3 claims the role: what 2 sends on waking is not the master's.
  h.core.tick(20.0);
  h.send(third, op::SetMaster{3});
  ASSERT_EQ(masterOf(h, "r"), 3);
  h.take<ev::Call>(arena.master);
  h.send(arena.peer, op::RemoteCall{net::CallTarget::Others, 0, {1001, "Instantiate", {}}});
  auto calls = h.take<ev::Call>(arena.master);
  ASSERT_FALSE(calls.empty());
  EXPECT_FALSE(calls.back().byMaster) << "a master whose role was claimed after its silence";
}

}  // namespace
}  // namespace server
