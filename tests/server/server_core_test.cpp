// The server core on its own: matchmaking, rights, drops. A bad connection is
// dropped with a reason and no one else notices anything but its leaving.
#include <gtest/gtest.h>

#include <functional>

#include "arena.h"
#include "core_harness.h"

namespace server {
namespace {

using net::Channel;
using net::DropReason;
using net::Refusal;
using testing::Arena;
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

TEST(ServerMatchmaking, RandomJoinTakesTheOldestVisibleOpenRoomWithAPlaceAndAScene) {
  CoreHarness h;
  const ConnectionId hidden = h.connect("hidden"), closed = h.connect("closed"), full = h.connect("full");
  const ConnectionId loading = h.connect("loading"), open = h.connect("open"), joiner = h.connect("joiner");
  net::RoomOptions o;
  o.visible = false;
  h.create(hidden, "hidden", o);
  o = {};
  o.open = false;
  h.create(closed, "closed", o);
  o = {};
  o.maxPeers = 1;
  h.create(full, "full", o);
  h.create(loading, "loading", {});  // its master has loaded no scene yet: nobody would play there
  h.create(open, "open", {});
  for (ConnectionId m : {hidden, closed, full, open}) h.send(m, op::LoadScene{Arena::kMatchScene});
  h.clear();

  h.send(joiner, op::JoinRandom{});
  auto joined = h.take<ev::Joined>(joiner);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].room, "open");
  EXPECT_EQ(joined[0].localPeer, 2);
  EXPECT_EQ(joined[0].master, 1);
  EXPECT_EQ(joined[0].sceneIndex, Arena::kMatchScene);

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

// A room whose maker never loads a scene would keep joiners waiting for
// nothing: after a while it takes no one else, and random join never offered it.
TEST(ServerMatchmaking, ARoomWithoutASceneClosesAndRandomJoinPassesRoomsItIsToldTo) {
  CoreHarness h;
  const ConnectionId idle = h.connect("idle"), busy = h.connect("busy"), early = h.connect("early");
  h.create(idle, "idle");
  h.create(busy, "busy");
  h.send(busy, op::LoadScene{Arena::kMatchScene});
  h.send(early, op::JoinRoom{"idle", {}});  // by name, before the deadline: fine
  EXPECT_EQ(h.take<ev::Joined>(early).size(), 1u);
  h.core.tick(h.core.limits().sceneSeconds - 0.5);
  EXPECT_FALSE(h.core.findRoom("idle")->closed());
  h.core.tick(h.core.limits().sceneSeconds + 0.1);
  EXPECT_TRUE(h.core.findRoom("idle")->closed());
  EXPECT_TRUE(h.log.contains(engine::LogLevel::Info, "room idle closed: no scene loaded in 10 s"));

  const ConnectionId late = h.connect("late");
  h.send(late, op::JoinRoom{"idle", {}});
  EXPECT_EQ(h.take<ev::Refused>(late).at(0).reason, Refusal::RoomClosed);
  h.send(late, op::JoinRandomPassingBy{{}, {"busy"}});  // where it found no seat before
  EXPECT_EQ(h.take<ev::Refused>(late).at(0).reason, Refusal::NoRoomFound);
  h.send(late, op::JoinRandomPassingBy{{}, {"elsewhere"}});
  EXPECT_EQ(h.take<ev::Joined>(late).at(0).room, "busy");
  h.send(idle, op::RemoteCall{net::CallTarget::AllViaServer, 0, 1, "still", {}});
  EXPECT_EQ(h.take<ev::Call>(early).size(), 1u);  // those inside carry on
}

// Join or create is one answer: a room under way, else one that matchmaking
// made a moment ago while its maker loads the match, else a new one. So two
// players asking together meet; a room made on purpose, one passed by, a
// full or closed one is not a meeting place.
TEST(ServerMatchmaking, JoinOrCreateMeetsInTheRoomAnotherJustMade) {
  CoreHarness h;
  net::RoomOptions game;
  game.maxPeers = 2;
  const auto joinOrCreate = [&](ConnectionId conn, std::vector<std::string> passBy = {}) {
    h.send(conn, op::JoinOrCreateRoom{game, {{"score", net::Value::i32(8)}}, {}, passBy});
    const auto made = h.take<ev::RoomCreated>(conn);
    const auto joined = h.take<ev::Joined>(conn);
    EXPECT_EQ(joined.size(), 1u);
    return std::make_pair(joined.empty() ? std::string() : joined[0].room, !made.empty());
  };
  const ConnectionId own = h.connect("own");
  h.create(own, "private");  // made by name, no scene yet: nobody else's to join

  const ConnectionId first = h.connect("first"), second = h.connect("second");
  const auto [room, made] = joinOrCreate(first);
  EXPECT_TRUE(made);
  EXPECT_NE(room, "private");
  EXPECT_EQ(h.core.findRoom(room)->props().count("score"), 1u) << "made with the values asked for";
  EXPECT_EQ(joinOrCreate(second), std::make_pair(room, false)) << "its maker is still loading the match";

  const ConnectionId third = h.connect("third");
  const auto [thirds, thirdMade] = joinOrCreate(third);
  EXPECT_TRUE(thirdMade) << "the first room is full";
  const ConnectionId fourth = h.connect("fourth");
  const auto [fourths, fourthMade] = joinOrCreate(fourth, {thirds});
  EXPECT_TRUE(fourthMade) << "the room it was told to pass by has a free seat but is not taken";
  EXPECT_NE(fourths, thirds);
  h.core.tick(h.core.limits().sceneSeconds + 0.1);  // nobody loaded a match in the rooms made
  const ConnectionId late = h.connect("late");
  EXPECT_TRUE(joinOrCreate(late).second) << "closed rooms are no meeting place";
  EXPECT_TRUE(h.dropped.empty());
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

  // However long a room asks to be kept, the server keeps it no longer than its cap.
  const ConnectionId b = h.connect("b");
  kept.emptyRoomTtlMs = 24 * 3600 * 1000;
  h.create(b, "forever", kept);
  EXPECT_EQ(h.core.findRoom("forever")->options().emptyRoomTtlMs, h.core.limits().maxTtlMs);
  h.send(b, op::LeaveRoom{});
  h.core.tick(3.0 + h.core.limits().maxTtlMs / 1000.0);
  EXPECT_EQ(h.core.findRoom("forever"), nullptr);
}

// A number comes free when its peer has left and nothing it made is still in
// the room: its objects would otherwise share view ids with the newcomer's.
TEST_F(RoomOfThree, PeerNumbersComeFreeOnceThePeerAndItsObjectsAreGone) {
  h.send(c, op::Instantiate{"Player", {}, {}, 0, {}, {3001}});
  h.send(b, op::LeaveRoom{});
  h.send(c, op::LeaveRoom{});  // its unit stays in this room until the master removes it
  const ConnectionId d = h.connect("d"), e = h.connect("e");
  h.send(d, op::JoinRoom{"r", {}});
  h.send(e, op::JoinRoom{"r", {}});
  EXPECT_EQ(h.take<ev::Joined>(d).at(0).localPeer, 2);
  EXPECT_EQ(h.take<ev::Joined>(e).at(0).localPeer, 4);
  auto entered = h.take<ev::PeerEntered>(a);
  ASSERT_EQ(entered.size(), 2u);
  EXPECT_EQ(entered[0].peer.nickname, "d");

  h.send(a, op::Destroy{3001});
  const ConnectionId f = h.connect("f");
  h.send(f, op::JoinRoom{"r", {}});
  EXPECT_EQ(h.take<ev::Joined>(f).at(0).localPeer, 3);
  h.send(f, op::Instantiate{"Player", {}, {}, 0, {}, {3001}});  // the old unit's id, free again
  EXPECT_EQ(h.take<ev::Instantiated>(a).at(0).viewIds, std::vector<int32_t>{3001});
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

  // A peer's seat is its own to write: not even the master moves it.
  h.send(a, op::SetPeerProps{2, {{"team", net::Value::u8(5)}, {"health", net::Value::u8(1)}}, {}});
  EXPECT_EQ(lastRefusal(a), Refusal::NotAllowed);
  EXPECT_TRUE(h.take<ev::PeerPropsChanged>(c).empty());
  h.send(b, op::SetPeerProps{2, {{"team", net::Value::u8(5)}}, {}});
  EXPECT_EQ(h.core.findRoom("r")->peer(2)->props.at("team"), net::Value::u8(5));
}

// The owner destroys or hands on what it holds; the master destroys anything
// (a leaver's unit, a former master's bots) but hands on only what nobody holds.
TEST_F(RoomOfThree, OwnersHandOnTheirViewsAndTheMasterDestroysOrHandsOnWhatNobodyHolds) {
  h.send(b, op::Instantiate{"Player", {}, {}, 0, {}, {2001}});
  h.clear();
  for (ConnectionId who : {c, a}) {
    h.send(who, op::TransferOwnership{2001, who == a ? 1 : 3});
    EXPECT_EQ(lastRefusal(who), Refusal::NotAllowed);
  }
  h.send(c, op::Destroy{2001});
  EXPECT_EQ(lastRefusal(c), Refusal::NotAllowed);
  EXPECT_EQ(h.core.findRoom("r")->views().at(2001).owner, 2);

  h.send(b, op::TransferOwnership{2001, 3});  // the owner hands it on
  EXPECT_EQ(h.core.findRoom("r")->views().at(2001).owner, 3);
  h.send(c, op::Destroy{2001});  // now the owner
  EXPECT_EQ(h.core.findRoom("r")->views().count(2001), 0u);
  h.send(b, op::Instantiate{"Player", {}, {}, 0, {}, {2002}});  // a player holds one object at a time
  h.take<ev::Instantiated>(c);
  h.send(a, op::Destroy{2002});  // the master
  EXPECT_EQ(h.core.findRoom("r")->views().count(2002), 0u);
  EXPECT_EQ(h.take<ev::Destroyed>(c).size(), 1u);

  h.send(b, op::Instantiate{"Player", {}, {}, 0, {}, {2003}});
  h.send(b, op::LeaveRoom{});
  h.send(a, op::TransferOwnership{2003, 1});  // the leaver's: nobody holds it now
  EXPECT_EQ(h.core.findRoom("r")->views().at(2003).owner, 1);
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

TEST_F(RoomOfThree, OnlyTheMasterLoadsAScene) {
  h.send(b, op::LoadScene{1});
  EXPECT_EQ(lastRefusal(b), Refusal::NotAllowed);
  h.send(a, op::SetMaster{2});  // handed over
  h.send(b, op::LoadScene{1});
  EXPECT_EQ(h.take<ev::SceneLoaded>(a).at(0).sceneIndex, 1);
}

// A connection that breaks a rule of the wire, or sends more than its rate,
// is dropped and told why; both rooms go on.
struct Offence {
  const char* what;
  std::function<void(CoreHarness&, ConnectionId)> commit;
  DropReason reason;
  const char* logged;
};

TEST(ServerOffences, EachDropsOnlyTheOffenderWithItsReason) {
  Limits limits;
  limits.messageBurst = 50;
  limits.messagesPerSecond = 10;
  limits.byteBurst = 20000;
  limits.bytesPerSecond = 1000;
  const std::vector<Offence> offences = {
      {"garbage", [](CoreHarness& h, ConnectionId c) { h.sendBytes(c, {0xde, 0xad, 0xbe, 0xef}); },
       DropReason::Malformed, "malformed message (unknown message kind)"},
      {"oversized", [](CoreHarness& h, ConnectionId c) { h.sendBytes(c, net::Bytes(40000, 1)); },
       DropReason::Oversized, "message over size cap (40000 bytes)"},
      {"operation on the stream channel",
       [](CoreHarness& h, ConnectionId c) { h.send(c, op::SetMaster{1}, Channel::Unreliable); },
       DropReason::BrokenRule, "against the protocol (operation on the unreliable channel)"},
      {"second hello", [](CoreHarness& h, ConnectionId c) { h.send(c, op::Hello{net::kProtocolVersion, "x"}); },
       DropReason::BrokenRule, "against the protocol (second hello)"},
      {"oversized stream",
       [](CoreHarness& h, ConnectionId c) {
         h.send(c, op::Stream{1, 0, {net::Value::text(std::string(2000, 's'))}}, Channel::Unreliable);
       },
       DropReason::Oversized, "message over size cap (stream)"},
      {"too many messages",
       [](CoreHarness& h, ConnectionId c) {
         for (int i = 0; i < 60; ++i) h.send(c, op::Ping{0.0});
       },
       DropReason::RateLimit, "over the rate limit (messages)"},
      {"too many bytes",
       [](CoreHarness& h, ConnectionId c) {
         for (int i = 0; i < 4; ++i)
           h.send(c, op::RemoteCall{net::CallTarget::Others, 0, 1, "m", {net::Value::text(std::string(8000, 'b'))}});
       },
       DropReason::RateLimit, "over the rate limit (bytes)"},
  };
  for (const Offence& o : offences) {
    Arena arena(limits);
    CoreHarness& h = arena.h;
    const ConnectionId bad = arena.join("bad");
    h.clear();

    o.commit(h, bad);
    EXPECT_EQ(h.dropped, std::set<ConnectionId>{bad}) << o.what;
    const auto told = h.take<ev::Dropped>(bad);
    ASSERT_EQ(told.size(), 1u) << o.what;
    EXPECT_EQ(told[0].reason, o.reason) << o.what;
    EXPECT_TRUE(h.log.contains(engine::LogLevel::Warning, "dropped connection 5 (room r, peer 3): " + std::string(o.logged)))
        << o.what;
    auto left = h.take<ev::PeerLeft>(arena.master);
    ASSERT_EQ(left.size(), 1u) << o.what;
    EXPECT_EQ(left[0].peer, 3);
    h.take<ev::Call>(arena.master);  // whatever got through before the offence
    h.take<ev::Call>(arena.peer);
    arena.expectUnharmed(o.what);
    EXPECT_EQ(h.core.findRoom("r")->peers().size(), 2u) << o.what;
  }
}

// The same rates let a master through that seats a full room in one frame and
// then streams twelve units and shoots with them, for a long while.
TEST(ServerOffences, TheGamesOwnTrafficStaysWithinTheRates) {
  Arena arena;
  CoreHarness& h = arena.h;
  for (int bot = 0; bot < 11; ++bot) {
    const int32_t view = 1002 + bot;
    h.send(arena.master, op::Instantiate{"Bot", {}, {}, 0, {}, {view}});
    h.send(arena.master, op::RemoteCall{net::CallTarget::AllBufferedViaServer, 0, view, "AssembleTorvane",
                                       {net::Value::i32(1), net::Value::i32(2), net::Value::i32(0),
                                        net::Value::i32(3), net::Value::i32(1)}});
    for (const char* key : {"team", "name", "health", "shield"})
      h.send(arena.master, op::SetRoomProps{{{key + std::to_string(bot), net::Value::i32(bot)}}, {}});
    h.send(arena.master, op::SetRoomProps{{{"botSize", net::Value::i32Array(std::vector<int32_t>(12, 1))}}, {}});
  }
  const double kFrame = 1.0 / 60.0;
  for (int frame = 1; frame <= 60 * 30; ++frame) {
    h.core.tick(frame * kFrame);
    if (frame % 6 == 0)
      for (int view = 1001; view <= 1012; ++view)
        h.send(arena.master, op::Stream{view, 0.0, {net::Value::i16(1)}}, Channel::Unreliable);
    if (frame % 3 == 0)
      h.send(arena.master, op::RemoteCall{net::CallTarget::AllViaServer, 0, 1001 + frame % 12, "CmdShoot",
                                         {net::Value::i16Array({1, 2}), net::Value::i16(90), net::Value::i32(0)}});
    if (frame % 60 == 0) h.clear();
  }
  EXPECT_TRUE(h.dropped.empty());
  arena.expectUnharmed("half a minute of play");
}

TEST(ServerOffences, NothingButHelloBeforeHelloAndOnlyOurVersion) {
  CoreHarness h;
  h.core.connected(9, "host-9");
  h.send(9, op::JoinRandom{});
  EXPECT_EQ(h.dropped, std::set<ConnectionId>{9});
  EXPECT_EQ(h.take<ev::Dropped>(9).at(0).reason, DropReason::BrokenRule);
  h.core.connected(10, "host-10");
  h.send(10, op::Hello{net::kProtocolVersion + 1, "future"});
  EXPECT_TRUE(h.dropped.count(10));
  EXPECT_EQ(h.take<ev::Dropped>(10).at(0).reason, DropReason::Version);
}

}  // namespace
}  // namespace server
