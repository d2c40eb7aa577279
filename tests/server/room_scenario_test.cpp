// Peers in one room, each with its own room client, and the server core
// between them over the loopback transport, stepped frame by frame.
#include <gtest/gtest.h>

#include <cmath>

#include "loopback_room.h"

namespace server {
namespace {

using net::CallTarget;
using net::Value;
using testing::LoopbackRoom;
using testing::TestPeer;
using Lines = std::vector<std::string>;

// glm's quaternion constructor takes w first, so this is the identity rotation.
const glm::quat kNoRotation(1.0f, 0.0f, 0.0f, 0.0f);
const std::vector<Value> kParts = {Value::i32(1), Value::i32(0), Value::i32(2), Value::i32(3), Value::i32(1)};

TEST(RoomScenario, PeersGetNumbersInTheOrderTheyJoin) {
  LoopbackRoom room;
  // Ana joins step by step here, because enter() ends with take() and would use up the lines that
  // this test wants to see.
  TestPeer& a = room.addPeer("Ana");
  room.settle();
  a.client.joinRandomRoom();
  room.settle();
  a.client.createRoom("", testing::gameRoomOptions());
  room.settle();
  a.client.loadScene(LoopbackRoom::kMatchScene);
  room.settle();
  // The random join fails as there is no room yet, and making one reports both "created" and
  // "joined". Loading the scene adds no line for the peer that did it.
  EXPECT_EQ(a.seen.take(), (Lines{"connected", "join random failed: no room found", "created", "joined"}));

  TestPeer& b = room.enter("Bob");
  TestPeer& c = room.enter("Cy");
  EXPECT_EQ(a.client.localPeer(), 1);
  EXPECT_EQ(b.client.localPeer(), 2);
  EXPECT_EQ(c.client.localPeer(), 3);
  for (TestPeer* p : {&a, &b, &c}) {
    EXPECT_EQ(p->client.masterPeer(), 1);
    EXPECT_EQ(p->client.peerCount(), 3u);
    EXPECT_EQ(p->client.roomName(), a.client.roomName());
  }
  EXPECT_TRUE(a.client.isMaster());
  EXPECT_FALSE(c.client.isMaster());
  EXPECT_EQ(c.client.peer(1)->nickname, "Ana");
  // A peer hears only of those that come after it: Ana of 2 and 3, Bob of 3 alone.
  EXPECT_EQ(a.seen.take(), (Lines{"entered 2", "entered 3"}));
  EXPECT_EQ(b.seen.take(), (Lines{"entered 3"}));
}

TEST(RoomScenario, CreatorIsInTheRoomWhenItHearsItMadeIt) {
  LoopbackRoom room;
  TestPeer& a = room.addPeer("Ana");
  // The game's creator writes the room's arrays and loads the match as soon as it hears it made the room.
  engine::Subscription creator = a.client.events().roomCreated.subscribe([&] {
    EXPECT_TRUE(a.client.inRoom());
    EXPECT_TRUE(a.client.isMaster());
    EXPECT_TRUE(a.client.setRoomProperties({{"tally", Value::i32Array(std::vector<int32_t>(12, 8))}}));
    EXPECT_TRUE(a.client.loadScene(1));
  });
  room.settle();
  a.client.createRoom("", testing::gameRoomOptions());
  room.settle();
  EXPECT_EQ(a.seen.take(), (Lines{"connected", "created", "joined", "room props from 1: tally"}));
  TestPeer& b = room.enter("Bob");
  EXPECT_EQ(b.client.roomProperties().at("tally"), Value::i32Array(std::vector<int32_t>(12, 8)));
  EXPECT_EQ(b.client.sceneIndex(), 1);
}

TEST(RoomScenario, LateJoinerGetsKeptObjectsAndCallsInTheirOriginalOrder) {
  LoopbackRoom room;
  TestPeer& a = room.enter("Ana");
  TestPeer& b = room.enter("Bob");
  // View ids start at the peer's number times 1000 plus 1, so the first object of peer 1 is 1001
  // and that of peer 2 is 2001.
  ASSERT_EQ(a.client.instantiate("Player", {1, 0, 2}, kNoRotation, 0, {}), std::vector<int32_t>{1001});
  a.client.call(1001, "AssembleTorvane", CallTarget::AllBufferedViaServer, kParts);
  a.client.call(1001, "CheckNetworkLag", CallTarget::Peer, {}, 2);  // not kept
  room.settle();
  ASSERT_EQ(b.client.instantiate("Player", {}, kNoRotation, 0, {}), std::vector<int32_t>{2001});
  b.client.call(2001, "AssembleTorvane", CallTarget::AllBufferedViaServer, kParts);
  room.settle();
  a.client.call(999, "Note", CallTarget::AllBuffered, {Value::text("kept")});
  room.settle();

  TestPeer& c = room.addPeer("Cy");
  room.settle();
  c.client.joinRandomRoom();
  room.settle();
  // The server must replay objects and calls as one sequence. Were all objects sent first and the
  // calls after them, 2001 would appear before the call on 1001. The call meant for peer 2 alone
  // is missing, as it was not kept.
  EXPECT_EQ(c.seen.take(), (Lines{"connected", "joined", "instantiate Player 1001 from 1",
                                  "call AssembleTorvane on 1001 from 1", "instantiate Player 2001 from 2",
                                  "call AssembleTorvane on 2001 from 2", "call Note on 999 from 1"}));
  EXPECT_EQ(c.seen.calls[0].args, kParts);
  EXPECT_EQ(c.client.viewCreator(2001), 2);
  EXPECT_EQ(c.client.viewOwner(1001), 1);
}

TEST(RoomScenario, DestroyingAnObjectRemovesItsKeptInstantiationAndCalls) {
  LoopbackRoom room;
  TestPeer& a = room.enter("Ana");
  TestPeer& b = room.enter("Bob");
  a.client.instantiate("Bot", {}, kNoRotation, 0, {});
  a.client.call(1001, "AssembleTorvane", CallTarget::AllBufferedViaServer, kParts);
  // The second object shows that the destroy takes away only what belongs to 1001. The late joiner
  // must still get 1002 and its call.
  a.client.instantiate("Bot", {}, kNoRotation, 0, {});
  a.client.call(1002, "AssembleTorvane", CallTarget::AllBufferedViaServer, kParts);
  room.settle();
  EXPECT_TRUE(a.client.destroy(1001));
  EXPECT_EQ(a.client.view(1001), nullptr);  // gone here at once
  room.settle();
  // Only the last line is compared, since Bob's record also holds the two instantiations and their
  // calls.
  EXPECT_EQ(b.seen.take().back(), "destroy 1001 from 1");
  EXPECT_EQ(b.client.view(1001), nullptr);

  TestPeer& c = room.addPeer("Cy");
  room.settle();
  c.client.joinRandomRoom();
  room.settle();
  EXPECT_EQ(c.seen.take(),
            (Lines{"connected", "joined", "instantiate Bot 1002 from 1", "call AssembleTorvane on 1002 from 1"}));
  // The freed id is handed out again.
  EXPECT_EQ(a.client.instantiate("Bot", {}, kNoRotation, 0, {}), std::vector<int32_t>{1001});
}

TEST(RoomScenario, WriterSeesItsWriteAtOnceAndTheLastRelayedWriteWins) {
  LoopbackRoom room;
  TestPeer& a = room.enter("Ana");
  TestPeer& b = room.enter("Bob");
  TestPeer& c = room.enter("Cy");
  a.seen.take(), b.seen.take();
  const Value fromA = Value::i32Array({9, 8, 8}), fromB = Value::i32Array({8, 12, 8});
  a.client.setRoomProperties({{"tally", fromA}});
  b.client.setRoomProperties({{"tally", fromB}});
  EXPECT_EQ(a.client.roomProperties().at("tally"), fromA);
  EXPECT_EQ(b.client.roomProperties().at("tally"), fromB);
  EXPECT_TRUE(a.seen.take().empty());  // told only when the server relays it
  room.settle();
  for (TestPeer* p : {&a, &b, &c}) {
    EXPECT_EQ(p->client.roomProperties().at("tally"), fromB);  // b's arrived second
    EXPECT_EQ(p->seen.take(), (Lines{"room props from 1: tally", "room props from 2: tally"}));
  }
}

TEST(RoomScenario, ConditionalWriteLosesNothingWhenTwoPeersAddAtOnce) {
  LoopbackRoom room;
  TestPeer& a = room.enter("Ana");
  TestPeer& b = room.enter("Bob");
  const Value start = Value::i32Array({8, 8});
  a.client.setRoomProperties({{"tally", start}});
  room.settle();
  a.seen.take(), b.seen.take();

  a.client.setRoomProperties({{"tally", Value::i32Array({10, 8})}}, {{"tally", start}});
  b.client.setRoomProperties({{"tally", Value::i32Array({8, 11})}}, {{"tally", start}});
  EXPECT_EQ(b.client.roomProperties().at("tally"), start);  // a conditional write waits for the server
  room.settle();
  EXPECT_EQ(b.seen.take(), (Lines{"room props from 1: tally", "refused set room properties: properties conflict"}));

  // b reads the new array and tries again.
  const Value now = b.client.roomProperties().at("tally");
  std::vector<int32_t> next = *now.get<std::vector<int32_t>>();
  next[1] += 3;
  b.client.setRoomProperties({{"tally", Value::i32Array(next)}}, {{"tally", now}});
  room.settle();
  EXPECT_EQ(a.client.roomProperties().at("tally"), Value::i32Array({10, 11}));
  EXPECT_EQ(b.client.roomProperties().at("tally"), Value::i32Array({10, 11}));
}

// A writer that writes one key again before the server relays its first
// write back must never read the older value in between: a hit judged on
// health that the previous hit had already spent.
TEST(RoomScenario, AWritersOwnOlderEchoNeverUndoesItsNewerWrite) {
  struct Case {
    const char* what;
    bool peerValue;  // the master writing another peer's value, else a room value
  };
  for (const Case& k : {Case{"room value", false}, Case{"another peer's value", true}}) {
    SCOPED_TRACE(k.what);
    LoopbackRoom room;
    room.setDelayFrames(6);
    TestPeer& master = room.enter("Ana");
    TestPeer& other = room.enter("Bob");
    const auto read = [&](TestPeer& p) {
      const net::Properties& props = k.peerValue ? p.client.peer(2)->props : p.client.roomProperties();
      auto it = props.find("health1");
      return it == props.end() ? -1 : it->second.toInt();
    };
    const auto write = [&](int health) {
      const net::Properties change{{"health1", Value::i32(health)}};
      if (k.peerValue) master.client.setPeerProperties(2, change);
      else master.client.setRoomProperties(change);
    };
    // Three hits, two frames apart: each reads what the one before left.
    for (int health : {10, 7, 4}) {
      write(health);
      for (int f = 0; f < 2; ++f) {
        room.step();
        ASSERT_EQ(read(master), health) << "an older write came back over the newer one";
      }
    }
    for (int f = 0; f < 30; ++f) {
      room.step();
      ASSERT_EQ(read(master), 4);
    }
    EXPECT_EQ(read(other), 4);
  }
}

// The writer's newer value also stands against another peer's write that
// the server took in before it: the server ends with the writer's.
TEST(RoomScenario, AnotherPeersWriteTakenInFirstDoesNotOvershadowTheNewerLocalOne) {
  LoopbackRoom room;
  room.setDelayFrames(6);
  TestPeer& a = room.enter("Ana");
  TestPeer& b = room.enter("Bob");
  b.client.setRoomProperties({{"shield3", Value::i32(5)}});
  room.step(3);  // b's write reaches the server first ...
  a.client.setRoomProperties({{"shield3", Value::i32(9)}});
  for (int f = 0; f < 40; ++f) {
    room.step();
    ASSERT_EQ(a.client.roomProperties().at("shield3"), Value::i32(9)) << "frame " << f;
  }
  EXPECT_EQ(b.client.roomProperties().at("shield3"), Value::i32(9));
}

// Element changes of one array by several peers in one moment: none is lost,
// every peer ends with every change, and each writer's copy shows its own
// change at once and never loses it while others' arrive.
TEST(RoomScenario, ElementChangesOfSeveralPeersInOneMomentAllCount) {
  LoopbackRoom room;
  room.setDelayFrames(4);
  TestPeer& a = room.enter("Ana");
  TestPeer& b = room.enter("Bob");
  TestPeer& c = room.enter("Cy");
  a.client.setRoomProperties({{"tally", Value::i32Array({8, 8, 8, 40})}});
  room.settle();

  EXPECT_TRUE(a.client.changeArrayElement("tally", 0, net::ElementChange::Add, 3));
  EXPECT_TRUE(b.client.changeArrayElement("tally", 1, net::ElementChange::Add, 5));
  EXPECT_TRUE(c.client.changeArrayElement("tally", 0, net::ElementChange::Add, 2));
  EXPECT_TRUE(a.client.changeArrayElement("tally", 3, net::ElementChange::Set, 8));  // a reset
  EXPECT_EQ(a.client.roomProperties().at("tally"), Value::i32Array({11, 8, 8, 8})) << "at once on the writer";
  for (int f = 0; f < 30; ++f) {
    room.step();
    const auto& score = *a.client.roomProperties().at("tally").get<std::vector<int32_t>>();
    ASSERT_GE(score[0], 11) << "the writer's own change dropped, frame " << f;
    ASSERT_EQ(score[3], 8) << "the reset undone, frame " << f;
  }
  for (TestPeer* p : {&a, &b, &c}) EXPECT_EQ(p->client.roomProperties().at("tally"), Value::i32Array({13, 13, 8, 8}));

  // What the server cannot apply changes nothing anywhere.
  EXPECT_FALSE(a.client.changeArrayElement("tally", 4, net::ElementChange::Add, 1));
  EXPECT_FALSE(a.client.changeArrayElement("nothing", 0, net::ElementChange::Add, 1));
  a.client.setRoomProperties({{"label", Value::text("x")}});
  EXPECT_FALSE(a.client.changeArrayElement("label", 0, net::ElementChange::Add, 1));
}

TEST(RoomScenario, TheServerRefusesElementChangesItCannotApplyAndAddsWithoutWrapping) {
  LoopbackRoom room;
  TestPeer& a = room.enter("Ana");
  TestPeer& b = room.enter("Bob");
  a.client.setRoomProperties({{"tally", Value::i32Array({INT32_MAX - 1, INT32_MIN + 1})}, {"label", Value::text("x")}});
  room.settle();
  b.seen.take();
  // Sent raw, past the client's own checks, as a modified client would.
  struct Raw {
    net::op::ChangeArrayElement change;
    const char* heard;
  };
  const Raw raws[] = {
      {{"tally", 2, net::ElementChange::Add, 1}, "refused change array element: no such array element"},
      {{"label", 0, net::ElementChange::Add, 1}, "refused change array element: no such array element"},
      {{"missing", 0, net::ElementChange::Set, 1}, "refused change array element: no such array element"},
  };
  for (const Raw& r : raws) {
    net::Bytes bytes;
    ASSERT_TRUE(net::encode(net::Operation{r.change}, bytes));
    room.core.received(b.conn, net::Channel::Reliable, bytes);
    room.settle();
    EXPECT_EQ(b.seen.take(), (Lines{r.heard})) << r.change.key;
  }
  b.client.changeArrayElement("tally", 0, net::ElementChange::Add, 5);
  b.client.changeArrayElement("tally", 1, net::ElementChange::Add, -5);
  room.settle();
  EXPECT_EQ(a.client.roomProperties().at("tally"), Value::i32Array({INT32_MAX, INT32_MIN}));
}

TEST(RoomScenario, PeerPropertiesBelongToTheirPeerAndTheMaster) {
  LoopbackRoom room;
  TestPeer& a = room.enter("Ana");
  TestPeer& b = room.enter("Bob");
  TestPeer& c = room.enter("Cy");
  a.seen.take(), b.seen.take();
  b.client.setPeerProperties(2, {{"team", Value::u8(1)}, {"health", Value::u8(0)}});
  room.settle();
  // The master may write another peer's properties. Only health is named, and team has to stay as
  // Bob set it: a write merges, it does not replace the whole set.
  a.client.setPeerProperties(2, {{"health", Value::u8(10)}});
  // The client turns this down itself and returns false, so nothing reaches the server and Cy's
  // record below shows no refusal.
  EXPECT_FALSE(c.client.setPeerProperties(2, {{"health", Value::u8(0)}}));  // not the master
  room.settle();
  // The names in a line are in sorted order, not in the order in which they were written.
  EXPECT_EQ(c.seen.take(), (Lines{"props of 2 from 2: health,team", "props of 2 from 1: health"}));
  EXPECT_EQ(c.client.peer(2)->props.at("health"), Value::u8(10));
  EXPECT_EQ(c.client.peer(2)->props.at("team").type(), net::ValueType::U8);  // a byte stays a byte
}

TEST(RoomScenario, WhenTheMasterLeavesTheLowestRemainingPeerTakesOverAndAllAreTold) {
  LoopbackRoom room;
  TestPeer& a = room.enter("Ana");
  TestPeer& b = room.enter("Bob");
  TestPeer& c = room.enter("Cy");
  TestPeer& d = room.enter("Dee");
  b.seen.take(), c.seen.take(), d.seen.take();
  c.client.disconnect();  // not the master: nothing changes hands
  room.settle();
  a.client.disconnect();
  room.settle();
  EXPECT_EQ(a.seen.take().back(), "disconnected: disconnected");
  // Peers 2 and 4 are left. Cy's leaving moved nothing, so the only master change is the one to 2,
  // the lowest number still in the room.
  for (TestPeer* p : {&b, &d}) {
    // The master change comes first, so the new master handles the leaving as master.
    EXPECT_EQ(p->seen.take(), (Lines{"left 3", "master 2", "left 1"}));
    EXPECT_EQ(p->client.masterPeer(), 2);
    EXPECT_EQ(p->client.peer(1)->nickname, "Ana");  // the leaver stays readable
    EXPECT_FALSE(p->client.peer(1)->inRoom);
  }
  EXPECT_TRUE(b.client.isMaster());
}

TEST(RoomScenario, MasterHandsTheRoleOverAndAPeerClaimsItOnlyFromASilentMaster) {
  LoopbackRoom room;
  TestPeer& a = room.enter("Ana");
  TestPeer& b = room.enter("Bob");
  TestPeer& c = room.enter("Cy");
  a.seen.take(), b.seen.take();
  a.client.setMaster(3);
  room.settle();
  for (TestPeer* p : {&a, &b, &c}) EXPECT_EQ(p->seen.take(), Lines{"master 3"});
  b.client.setMaster(2);  // the watchdog's way, but the new master has only just got the role
  room.settle();
  EXPECT_EQ(b.seen.take(), Lines{"refused set master: the master is active"});
  a.client.setMaster(1);  // the one that handed it over takes it back
  room.settle();
  EXPECT_EQ(c.seen.take(), Lines{"master 1"});
  // 70 frames at 1/60 s are about 1.17 s.
  room.step(70);  // more than a second without a word from the master to anyone
  b.client.setMaster(2);
  room.settle();
  EXPECT_EQ(a.client.masterPeer(), 2);
  // Claiming the role for oneself and naming someone else are separate rights: a silent master
  // opens only the first, so this request is refused however long the master has been quiet.
  a.client.setMaster(3);  // ... and one that is not the master cannot hand it to another
  room.settle();
  // The record goes back to the hand-over to 3, which the loop above took. It holds Ana's taking
  // the role back, Bob's claim, and the refusal that only she is told of.
  EXPECT_EQ(a.seen.take(), (Lines{"master 1", "master 2", "refused set master: not allowed"}));
  EXPECT_EQ(c.client.masterPeer(), 2);
}

TEST(RoomScenario, OwnershipMovesAndTheStreamFollowsTheOwner) {
  LoopbackRoom room;
  TestPeer& a = room.enter("Ana");
  TestPeer& b = room.enter("Bob");
  TestPeer& c = room.enter("Cy");
  b.client.instantiate("Player", {}, kNoRotation, 0, {});
  room.settle();
  a.seen.take(), b.seen.take(), c.seen.take();

  ASSERT_TRUE(b.client.transferOwnership(2001, 3));
  EXPECT_EQ(b.seen.take(), Lines{"owner of 2001: 2 -> 3"});  // at once for the one who hands over
  EXPECT_FALSE(b.client.isMine(2001));
  room.settle();
  EXPECT_EQ(a.seen.take(), Lines{"owner of 2001: 2 -> 3"});
  EXPECT_TRUE(c.client.isMine(2001));
  // The creator is fixed when the object is made and does not change with the owner.
  EXPECT_EQ(c.client.viewCreator(2001), 2);

  // Bob's client already knows that he gave the object away, so it refuses to send. Ana must
  // therefore get one stream only, the one from peer 3.
  EXPECT_FALSE(b.client.sendStream(2001, {Value::i16(10)}));
  EXPECT_TRUE(c.client.sendStream(2001, {Value::i16(-45)}));
  room.settle();
  EXPECT_EQ(a.seen.take(), Lines{"stream 2001 from 3"});
  EXPECT_EQ(a.seen.streams.back().payload, std::vector<Value>{Value::i16(-45)});

  TestPeer& d = room.enter("Dee");
  EXPECT_EQ(d.client.viewOwner(2001), 3);  // told the current owner after the kept instantiation
  EXPECT_EQ(d.client.viewCreator(2001), 2);
}

TEST(RoomScenario, RemovingBufferedCallsKeepsThemFromLateJoiners) {
  LoopbackRoom room;
  TestPeer& a = room.enter("Ana");
  TestPeer& b = room.enter("Bob");
  a.client.instantiate("Spawner", {}, kNoRotation, 0, {});
  a.client.call(1001, "Instantiate", CallTarget::AllBufferedViaServer, {Value::i32(2)});
  b.client.call(1001, "Drop", CallTarget::AllBuffered, {Value::vec3({1, 0, 1})});
  room.settle();
  // Bob's "Drop" goes, while Ana's "Instantiate" on the same object stays, as Cy's record shows.
  b.client.removeBufferedCalls(1001);  // not the owner: only its own calls go
  room.settle();
  TestPeer& c = room.enter("Cy");
  // `lines` keeps the whole record, even what enter() has already taken, so a joiner's first lines
  // can be checked after the fact.
  EXPECT_EQ(c.seen.lines, (Lines{"connected", "joined", "instantiate Spawner 1001 from 1",
                                 "call Instantiate on 1001 from 1"}));
  // The owner clears the calls kept for the object, but its instantiation stays, and Dee still
  // gets it.
  a.client.removeBufferedCalls(1001);
  room.settle();
  TestPeer& d = room.enter("Dee");
  EXPECT_EQ(d.seen.lines, (Lines{"connected", "joined", "instantiate Spawner 1001 from 1"}));
}

TEST(RoomScenario, LeavingPeersObjectsStayWhenTheRoomSaysSo) {
  LoopbackRoom room;
  TestPeer& a = room.enter("Ana");  // the game's options: objects stay
  TestPeer& b = room.enter("Bob");
  TestPeer& c = room.enter("Cy");
  b.client.instantiate("Player", {}, kNoRotation, 0, {});
  b.client.call(2001, "AssembleTorvane", CallTarget::AllBufferedViaServer, kParts);
  room.settle();
  a.seen.take();
  b.client.disconnect();
  room.settle();
  // With cleanupOnLeave off, the leaving is reported without any "destroy" line before it.
  EXPECT_EQ(a.seen.take(), Lines{"left 2"});
  ASSERT_NE(a.client.view(2001), nullptr);
  // Owner 0 means that no peer holds the object. That is why the master may hand it to itself a
  // few lines below.
  EXPECT_EQ(a.client.viewOwner(2001), 0);
  EXPECT_TRUE(a.client.isMine(2001));  // nobody owns it, so the master acts for it
  EXPECT_FALSE(c.client.isMine(2001));
  EXPECT_TRUE(a.client.transferOwnership(2001, 1));
  room.settle();
  EXPECT_EQ(c.client.viewOwner(2001), 1);

  TestPeer& d = room.enter("Dee");
  // The object comes as its creator made it, and right after it who holds it now.
  EXPECT_EQ(d.seen.lines, (Lines{"connected", "joined", "instantiate Player 2001 from 2", "owner of 2001: 2 -> 1",
                                 "call AssembleTorvane on 2001 from 2"}));
}

TEST(RoomScenario, LeavingPeersObjectsGoWhenTheRoomCleansUp) {
  LoopbackRoom room;
  TestPeer& a = room.addPeer("Ana");
  room.settle();
  // Ana makes the room by hand, because enter() would use the game's options, which leave
  // cleanupOnLeave off.
  net::RoomOptions cleaning = testing::gameRoomOptions();
  cleaning.cleanupOnLeave = true;
  a.client.createRoom("clean", cleaning);
  room.settle();
  // A random join offers only rooms with a scene. Without this, Bob's enter() would find none and
  // make a room of his own.
  a.client.loadScene(LoopbackRoom::kMatchScene);
  TestPeer& b = room.enter("Bob");
  b.client.instantiate("Player", {}, kNoRotation, 0, {});
  b.client.call(2001, "AssembleTorvane", CallTarget::AllBufferedViaServer, kParts);
  // This call is on no object of Bob's, so it is not removed along with 2001. Cy's record shows
  // that the calls a leaver had kept go as well.
  b.client.call(999, "Hello", CallTarget::OthersBuffered);
  room.settle();
  a.seen.take();
  b.client.disconnect();
  room.settle();
  // Sender 0 is the server, which destroys the object for the peer that left. The others hear of
  // that before the leaving itself.
  EXPECT_EQ(a.seen.take(), (Lines{"destroy 2001 from 0", "left 2"}));
  TestPeer& c = room.enter("Cy");
  EXPECT_EQ(c.seen.lines, (Lines{"connected", "joined"}));
}

TEST(RoomScenario, ACallToAllViaTheServerReachesEveryoneInOneOrder) {
  LoopbackRoom room;
  TestPeer& a = room.enter("Ana");
  TestPeer& b = room.enter("Bob");
  TestPeer& c = room.enter("Cy");
  a.seen.take(), b.seen.take();
  a.client.call(1001, "CmdShoot", CallTarget::AllViaServer, {Value::i16Array({1, 2}), Value::i16(90), Value::i32(0)});
  b.client.call(2001, "CmdShoot", CallTarget::AllViaServer, {Value::i16Array({3, 4}), Value::i16(0), Value::i32(9)});
  EXPECT_TRUE(a.seen.take().empty());  // the sender too waits for the server
  room.settle();
  for (TestPeer* p : {&a, &b, &c}) {
    EXPECT_EQ(p->seen.take(), (Lines{"call CmdShoot on 1001 from 1", "call CmdShoot on 2001 from 2"}));
  }
  // To all, not via the server: the sender runs it at once.
  a.client.call(1001, "RpcPlayerDead", CallTarget::All, {Value::i16(0)});
  EXPECT_EQ(a.seen.take(), Lines{"call RpcPlayerDead on 1001 from 1"});
  room.settle();
  // The server must not send the call back to the one who already ran it, or it would run twice
  // there.
  EXPECT_TRUE(a.seen.take().empty());
  EXPECT_EQ(c.seen.take(), Lines{"call RpcPlayerDead on 1001 from 1"});
}

TEST(RoomScenario, AHostilePeerCannotActForAnotherOrBreakTheRoom) {
  LoopbackRoom room;
  TestPeer& a = room.enter("Ana");
  TestPeer& b = room.enter("Bob");
  TestPeer& c = room.enter("Cy");
  a.client.instantiate("Player", {}, kNoRotation, 0, {});
  room.settle();
  a.seen.take(), b.seen.take(), c.seen.take();

  // c's own client would refuse these; a hostile one sends them anyway.
  room.core.handle(c.conn, net::Channel::Unreliable, net::op::Stream{1001, 0.0, {Value::i16(1)}});
  // handle() takes an operation that is already decoded and names the connection it came from, so
  // the checks in Cy's client are passed by and the server's own rules have to hold.
  room.core.handle(c.conn, net::Channel::Reliable, net::op::Destroy{1001});
  room.core.handle(c.conn, net::Channel::Reliable, net::op::SetPeerProps{1, {{"health", Value::u8(0)}}, {}});
  room.settle();
  EXPECT_TRUE(b.seen.take().empty());
  EXPECT_NE(b.client.view(1001), nullptr);
  // Three operations were sent but only two are answered: the stream update is dropped without a
  // word.
  EXPECT_EQ(c.seen.take(), (Lines{"refused destroy: not allowed", "refused set peer properties: not allowed"}));

  // Garbage drops c, and only c.
  const net::Bytes garbage = {0x7f, 0x01, 0x02};
  // received() takes raw bytes, so this goes through decoding, which handle() above skips.
  room.core.received(c.conn, net::Channel::Reliable, garbage);
  room.settle();
  EXPECT_EQ(c.seen.take(), Lines{"disconnected: dropped by the server: malformed message (unknown message kind)"});
  EXPECT_EQ(a.seen.take(), Lines{"left 3"});
  EXPECT_EQ(b.seen.take(), Lines{"left 3"});
  // The room has to go on working for the two who stay, so a call is sent through it once more.
  a.client.call(1001, "CmdShoot", CallTarget::AllViaServer);
  room.settle();
  EXPECT_EQ(b.seen.take(), Lines{"call CmdShoot on 1001 from 1"});
  EXPECT_EQ(b.client.peerCount(), 2u);
}

TEST(RoomScenario, MasterLoadsTheSceneForTheRoomAndLateJoinersFollow) {
  LoopbackRoom room;
  TestPeer& a = room.enter("Ana");
  TestPeer& b = room.enter("Bob");
  b.seen.take();
  EXPECT_FALSE(b.client.loadScene(1));  // not the master
  // enter() has already loaded scene 1 when it made the room, so this is a second load of the same
  // index, and Bob must be told of it all the same.
  EXPECT_TRUE(a.client.loadScene(1));
  room.settle();
  EXPECT_EQ(b.seen.take(), Lines{"scene 1"});
  TestPeer& c = room.enter("Cy");
  EXPECT_EQ(c.client.sceneIndex(), 1);
}

TEST(RoomScenario, SharedClockAgreesOnEveryPeer) {
  net::LoopbackOptions slow;
  // settle() takes the delay into account: 4 + 4 * 3 gives 16 frames per call.
  slow.delayFrames = 3;  // 50 ms each way
  LoopbackRoom room(slow);
  TestPeer& a = room.enter("Ana");
  room.step(120);
  TestPeer& b = room.enter("Bob");  // joins two seconds later, with its own local clock start
  TestPeer& c = room.enter("Cy");
  room.step(60);
  ASSERT_TRUE(a.client.clockSynced() && b.client.clockSynced() && c.client.clockSynced());
  // The clocks must agree within 3 ms, far less than one frame of about 16.7 ms, although the
  // messages that set them take 50 ms each way.
  EXPECT_NEAR(b.client.sharedTime(), a.client.sharedTime(), 0.003);
  EXPECT_NEAR(c.client.sharedTime(), a.client.sharedTime(), 0.003);
  // Three frames each way make six, or 0.1 s. The tolerance leaves room for about one frame more
  // or less.
  EXPECT_NEAR(a.client.roundTrip(), 0.1, 0.02);
  const double before = a.client.sharedTime();
  room.step(30);
  // 30 frames at 1/60 s are 0.5 s, so the shared time must advance at the same rate as the local
  // one, without jumps.
  EXPECT_NEAR(a.client.sharedTime() - before, 0.5, 0.001);
}

TEST(RoomScenario, ServerLogsEachRoomMadeAndRemoved) {
  LoopbackRoom room;
  TestPeer& a = room.enter("Ana");
  TestPeer& b = room.enter("Bob");
  // The room was made with an empty name, so the test has to read the name it was given, and has
  // to do so while Ana is still in it.
  const std::string name = a.client.roomName();
  a.client.disconnect();
  b.client.leaveRoom();
  room.settle();
  EXPECT_EQ(b.seen.take(), Lines{"left room"});  // what the room said after that is not b's business
  EXPECT_EQ(room.core.roomCount(), 0u);
  EXPECT_TRUE(room.serverLog.contains(engine::LogLevel::Info, "room " + name + " removed"));
}

}  // namespace
}  // namespace server
