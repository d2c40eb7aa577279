// The server core on its own: matchmaking, rights, caps. A bad connection is
// dropped and no one else notices anything but its leaving.
#include <gtest/gtest.h>

#include <functional>

#include "core_harness.h"

namespace server {
namespace {

using net::Channel;
using net::Refusal;
using testing::CoreHarness;
namespace op = net::op;
namespace ev = net::ev;

// Three connections in room "r": peers 1 (master), 2 and 3.
struct RoomOfThree : ::testing::Test {
  CoreHarness h;
  ConnectionId a = 0, b = 0, c = 0;
  void SetUp() override {
    a = h.connect("a");
    b = h.connect("b");
    c = h.connect("c");
    net::RoomOptions options;
    options.cleanupOnLeave = false;
    h.create(a, "r", options);
    h.send(b, op::JoinRoom{"r", {}});
    h.send(c, op::JoinRoom{"r", {}});
    h.clear();
  }
  Refusal lastRefusal(ConnectionId conn) {
    auto refused = h.take<ev::Refused>(conn);
    EXPECT_FALSE(refused.empty());
    return refused.empty() ? Refusal::Last : refused.back().reason;
  }
};

TEST(ServerMatchmaking, RandomJoinTakesTheOldestVisibleOpenRoomWithAPlace) {
  CoreHarness h;
  const ConnectionId hidden = h.connect("hidden"), closed = h.connect("closed"), full = h.connect("full");
  const ConnectionId open = h.connect("open"), joiner = h.connect("joiner");
  net::RoomOptions o;
  o.visible = false;
  h.create(hidden, "hidden", o);
  o = {};
  o.open = false;
  h.create(closed, "closed", o);
  o = {};
  o.maxPeers = 1;
  h.create(full, "full", o);
  h.create(open, "open", {});
  h.clear();

  h.send(joiner, op::JoinRandom{});
  auto joined = h.take<ev::Joined>(joiner);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].room, "open");
  EXPECT_EQ(joined[0].localPeer, 2);
  EXPECT_EQ(joined[0].master, 1);

  // A closed room refuses even by name; a full one too.
  const ConnectionId late = h.connect("late");
  h.send(late, op::JoinRoom{"closed", {}});
  h.send(late, op::JoinRoom{"full", {}});
  h.send(late, op::JoinRoom{"nowhere", {}});
  auto refused = h.take<ev::Refused>(late);
  ASSERT_EQ(refused.size(), 3u);
  EXPECT_EQ(refused[0].reason, Refusal::RoomClosed);
  EXPECT_EQ(refused[1].reason, Refusal::RoomFull);
  EXPECT_EQ(refused[2].reason, Refusal::RoomNotFound);
}

TEST(ServerMatchmaking, NoRoomMeansRandomJoinFailsAndAMadeUpNameIsUnique) {
  CoreHarness h;
  const ConnectionId a = h.connect("a"), b = h.connect("b");
  h.send(a, op::JoinRandom{});
  ASSERT_EQ(h.take<ev::Refused>(a).at(0).reason, Refusal::NoRoomFound);

  net::RoomOptions hidden;
  hidden.visible = false;
  h.create(a, "", hidden);
  h.create(b, "", hidden);
  const auto madeA = h.take<ev::RoomCreated>(a), madeB = h.take<ev::RoomCreated>(b);
  ASSERT_EQ(madeA.size(), 1u);
  ASSERT_EQ(madeB.size(), 1u);
  EXPECT_NE(madeA[0].room, madeB[0].room);
  EXPECT_TRUE(h.log.contains(engine::LogLevel::Info, "room " + madeA[0].room + " created by connection 1"));

  const ConnectionId c = h.connect("c");
  h.create(c, madeA[0].room);
  EXPECT_EQ(h.take<ev::Refused>(c).at(0).reason, Refusal::RoomExists);
}

TEST(ServerMatchmaking, RoomIsRemovedWhenItsLastPeerLeavesOrAfterItsTimeToLive) {
  CoreHarness h;
  const ConnectionId a = h.connect("a");
  h.create(a, "brief");
  h.send(a, op::LeaveRoom{});
  EXPECT_EQ(h.core.findRoom("brief"), nullptr);
  EXPECT_TRUE(h.log.contains(engine::LogLevel::Info, "room brief removed"));

  net::RoomOptions kept;
  kept.emptyRoomTtlMs = 2000;
  h.create(a, "kept", kept);
  h.core.disconnected(a);
  h.core.tick(1.0);
  EXPECT_NE(h.core.findRoom("kept"), nullptr);
  h.core.tick(2.5);
  EXPECT_EQ(h.core.findRoom("kept"), nullptr);
}

TEST_F(RoomOfThree, PeerNumbersAreNeverReusedInARoom) {
  h.send(b, op::LeaveRoom{});
  const ConnectionId d = h.connect("d");
  h.send(d, op::JoinRoom{"r", {}});
  EXPECT_EQ(h.take<ev::Joined>(d).at(0).localPeer, 4);
  auto entered = h.take<ev::PeerEntered>(a);
  ASSERT_EQ(entered.size(), 1u);
  EXPECT_EQ(entered[0].peer.nickname, "d");
}

TEST_F(RoomOfThree, RelayedMessagesCarryTheSenderTheServerKnows) {
  h.send(c, op::RemoteCall{net::CallTarget::Others, 0, {999, "spawnPrefab", {net::Value::peer(1)}}});
  auto calls = h.take<ev::Call>(a);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].sender, 3);
  EXPECT_TRUE(h.take<ev::Call>(c).empty());  // Others: not back to the sender
}

TEST_F(RoomOfThree, PeerPropertiesAreWrittenByTheirPeerOrTheMaster) {
  h.send(c, op::SetPeerProps{2, {{"health", net::Value::u8(0)}}, {}});
  EXPECT_EQ(lastRefusal(c), Refusal::NotAllowed);
  EXPECT_TRUE(h.take<ev::PeerPropsChanged>(b).empty());

  h.send(a, op::SetPeerProps{2, {{"health", net::Value::u8(7)}}, {}});  // the master may
  h.send(b, op::SetPeerProps{2, {{"shield", net::Value::u8(10)}}, {}}); // and so may the peer itself
  auto changes = h.take<ev::PeerPropsChanged>(c);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].sender, 1);
  EXPECT_EQ(changes[1].sender, 2);
  EXPECT_EQ(h.core.findRoom("r")->peer(2)->props.size(), 2u);
}

TEST_F(RoomOfThree, OnlyTheOwnerOrTheMasterDestroysOrHandsOver) {
  h.send(b, op::Instantiate{"Player", {}, {}, 0, {}, {2001}});
  h.clear();
  h.send(c, op::Destroy{2001});
  EXPECT_EQ(lastRefusal(c), Refusal::NotAllowed);
  h.send(c, op::TransferOwnership{2001, 3});
  EXPECT_EQ(lastRefusal(c), Refusal::NotAllowed);
  EXPECT_EQ(h.core.findRoom("r")->views().at(2001).owner, 2);

  h.send(a, op::TransferOwnership{2001, 3});  // the master may hand any view over
  EXPECT_EQ(h.core.findRoom("r")->views().at(2001).owner, 3);
  h.send(c, op::Destroy{2001});  // now the owner
  EXPECT_EQ(h.core.findRoom("r")->views().count(2001), 0u);
  EXPECT_EQ(h.take<ev::Destroyed>(a).size(), 1u);
}

TEST_F(RoomOfThree, StreamsOfAViewComeOnlyFromItsOwner) {
  h.send(b, op::Instantiate{"Player", {}, {}, 0, {}, {2001}});
  h.clear();
  h.send(c, op::Stream{2001, 0.0, {net::Value::i16(5)}}, Channel::Unreliable);
  h.send(b, op::Stream{2001, 0.0, {net::Value::i16(6)}}, Channel::Unreliable);
  auto streams = h.take<ev::Stream>(a);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].sender, 2);
  EXPECT_EQ(h.core.droppedStreams(), 1u);
  EXPECT_TRUE(h.dropped.empty());  // a stale stream is normal after a handover: no one is dropped for it
}

TEST_F(RoomOfThree, ViewIdsComeFromTheSendersOwnRange) {
  const std::vector<std::vector<int32_t>> bad = {{}, {1001}, {3000}, {3001, 3001}, {-3001}, {999}};
  for (const auto& ids : bad) {
    h.send(c, op::Instantiate{"Player", {}, {}, 0, {}, ids});
    EXPECT_EQ(lastRefusal(c), Refusal::BadViewIds) << ids.size();
  }
  h.send(c, op::Instantiate{"Player", {}, {}, 0, {}, {3001, 3002}});
  h.send(c, op::Instantiate{"Player", {}, {}, 0, {}, {3002}});  // in use
  EXPECT_EQ(lastRefusal(c), Refusal::BadViewIds);
  EXPECT_EQ(h.take<ev::Instantiated>(a).size(), 1u);
}

TEST_F(RoomOfThree, SceneLoadsAndMasterHandoversFollowTheRules) {
  h.send(b, op::LoadScene{1});
  EXPECT_EQ(lastRefusal(b), Refusal::NotAllowed);
  h.send(b, op::SetMaster{3});  // not the master, and not claiming for itself
  EXPECT_EQ(lastRefusal(b), Refusal::NotAllowed);
  h.send(b, op::SetMaster{2});  // a peer may take the role for itself (a silent master)
  EXPECT_EQ(h.core.findRoom("r")->master(), 2);
  auto told = h.take<ev::MasterChanged>(c);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].master, 2);
  h.send(b, op::LoadScene{1});
  EXPECT_EQ(h.take<ev::SceneLoaded>(a).at(0).sceneIndex, 1);
}

// A connection that breaks a rule of the wire is dropped; the room goes on.
struct Offence {
  const char* what;
  std::function<void(CoreHarness&, ConnectionId)> commit;
  const char* logged;
};

TEST(ServerOffences, EachDropsOnlyTheOffender) {
  Limits limits;
  limits.maxBufferedEntries = 3;
  limits.maxRoomPropKeys = 4;
  const std::vector<Offence> offences = {
      {"garbage", [](CoreHarness& h, ConnectionId c) { h.sendBytes(c, {0xde, 0xad, 0xbe, 0xef}); },
       "malformed message (unknown message kind)"},
      {"oversized", [](CoreHarness& h, ConnectionId c) { h.sendBytes(c, net::Bytes(40000, 1)); },
       "message over size cap"},
      {"operation on the stream channel",
       [](CoreHarness& h, ConnectionId c) { h.send(c, op::SetMaster{1}, Channel::Unreliable); },
       "operation on the unreliable channel"},
      {"second hello", [](CoreHarness& h, ConnectionId c) { h.send(c, op::Hello{net::kProtocolVersion, "x"}); },
       "second hello"},
      {"too many room properties",
       [](CoreHarness& h, ConnectionId c) {
         net::Properties many;
         for (int i = 0; i < 5; ++i) many["k" + std::to_string(i)] = net::Value::i32(i);
         h.send(c, op::SetRoomProps{many, {}});
       },
       "room properties over cap"},
      {"too many buffered calls",
       [](CoreHarness& h, ConnectionId c) {
         for (int i = 0; i < 4; ++i) h.send(c, op::RemoteCall{net::CallTarget::AllBuffered, 0, {1, "m", {}}});
       },
       "buffered calls over cap"},
      {"oversized stream",
       [](CoreHarness& h, ConnectionId c) {
         h.send(c, op::Stream{1, 0, {net::Value::text(std::string(2000, 's'))}}, Channel::Unreliable);
       },
       "stream over size cap"},
  };
  for (const Offence& o : offences) {
    CoreHarness h(limits);
    const ConnectionId a = h.connect("a"), b = h.connect("b"), bad = h.connect("bad");
    h.create(a, "r");
    h.send(b, op::JoinRoom{"r", {}});
    h.send(bad, op::JoinRoom{"r", {}});
    h.clear();

    o.commit(h, bad);
    EXPECT_EQ(h.dropped, std::set<ConnectionId>{bad}) << o.what;
    EXPECT_TRUE(h.log.contains(engine::LogLevel::Warning, std::string("dropped connection 3 (room r, peer 3): ") + o.logged))
        << o.what;
    auto left = h.take<ev::PeerLeft>(a);
    ASSERT_EQ(left.size(), 1u) << o.what;
    EXPECT_EQ(left[0].peer, 3);
    h.take<ev::Call>(a);  // whatever got through before the offence
    // The others carry on as before.
    h.send(b, op::RemoteCall{net::CallTarget::AllViaServer, 0, {1, "still", {}}});
    EXPECT_EQ(h.take<ev::Call>(a).size(), 1u) << o.what;
    EXPECT_EQ(h.core.findRoom("r")->peers().size(), 2u) << o.what;
  }
}

TEST(ServerOffences, NothingButHelloBeforeHello) {
  CoreHarness h;
  h.core.connected(9);
  h.send(9, op::JoinRandom{});
  EXPECT_EQ(h.dropped, std::set<ConnectionId>{9});
  h.core.connected(10);
  h.send(10, op::Hello{net::kProtocolVersion + 1, "future"});
  EXPECT_TRUE(h.dropped.count(10));
}

}  // namespace
}  // namespace server
