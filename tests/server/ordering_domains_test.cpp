// Three peers and the server core over a 100 ms loopback network: what the
// server relays travels in ordering domains, so one lost packet holds back
// only what must come after it (server/domains.h).
#include <gtest/gtest.h>

#include <algorithm>

#include "loopback_room.h"
#include "net/server/domains.h"

namespace server {
namespace {

using net::CallTarget;
using net::Value;
using testing::LoopbackRoom;
using testing::TestPeer;
using Lines = std::vector<std::string>;

const glm::quat kNoRotation(1.0f, 0.0f, 0.0f, 0.0f);
constexpr double kHop = 0.1;
constexpr bool kToClient = false;

net::LoopbackOptions hundredMsAHop() {
  net::LoopbackOptions o;
  o.link = net::LinkPair::both({kHop, 0, 0});
  return o;
}

// Ana (1), Bob (2) and Cy (3) in one room, each with a unit of its own
// (1001, 2001, 3001), then 100 ms a hop and nothing left in flight.
struct ThreeInARoom {
  LoopbackRoom room;
  TestPeer& a = room.enter("Ana");
  TestPeer& b = room.enter("Bob");
  TestPeer& c = room.enter("Cy");

  ThreeInARoom() {
    room.network.setOptions(hundredMsAHop());
    for (TestPeer* p : {&a, &b, &c}) p->client.instantiate("Player", {}, kNoRotation, 0, {});
    settle();
    for (TestPeer* p : {&a, &b, &c}) p->seen.take();
  }
  void settle() { room.step(static_cast<int>(3.0 / LoopbackRoom::kFrame)); }
  // Cy's copy of the next packet the server sends it in `channel` is lost.
  void loseForCy(net::Channel channel, int sends = 1) { room.network.loseNext(c.conn, kToClient, channel, sends); }
  static size_t indexOf(const Lines& lines, const std::string& line) {
    return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
  }
};

TEST(OrderingDomains, OneSendersLostCallHoldsBackNeitherAnotherSendersCallNorTheRoomsValues) {
  ThreeInARoom t;
  t.loseForCy(senderChannel(1));
  t.a.client.call(1001, "Shot", CallTarget::All);
  t.room.step();
  t.b.client.call(2001, "Shot", CallTarget::All);
  t.b.client.setRoomProperties({{"tally", Value::i32(3)}});
  t.settle();
  const Lines seen = t.c.seen.take();
  EXPECT_EQ(seen, (Lines{"call Shot on 2001 from 2", "room props from 2: tally", "call Shot on 1001 from 1"}));
}

TEST(OrderingDomains, ALostRoomValueHoldsBackNoCall) {
  ThreeInARoom t;
  t.loseForCy(net::Channel::Reliable);
  t.a.client.setRoomProperties({{"tally", Value::i32(3)}});
  t.room.step();
  t.b.client.call(2001, "Shot", CallTarget::All);
  t.settle();
  EXPECT_EQ(t.c.seen.take(), (Lines{"call Shot on 2001 from 2", "room props from 1: tally"}));
}

TEST(OrderingDomains, WhatOneSenderSendsKeepsItsOrderThroughLosses) {
  ThreeInARoom t;
  t.loseForCy(senderChannel(1), 3);
  ASSERT_EQ(t.a.client.instantiate("Shell", {}, kNoRotation, 0, {}), std::vector<int32_t>{1002});
  t.a.client.call(1002, "Arm", CallTarget::AllBuffered);
  t.a.client.call(1001, "Shot", CallTarget::All);
  t.a.client.destroy(1002);
  t.settle();
  EXPECT_EQ(t.c.seen.take(), (Lines{"instantiate Shell 1002 from 1", "call Arm on 1002 from 1", "call Shot on 1001 from 1",
                                    "destroy 1002 from 1"}));
}

// The master announces a unit's death; its owner, having heard it, brings the
// unit back with the same call. Each call flips the unit, so Cy, who lost the
// announcement, must not see the revival first.
TEST(OrderingDomains, ACallOfTheSameMethodOnOneObjectFromAnotherSenderWaitsForTheEarlierOne) {
  ThreeInARoom t;
  t.loseForCy(senderChannel(1), 2);
  t.a.client.call(2001, "RpcPlayerDead", CallTarget::AllBuffered, {Value::i16(1001)});
  t.room.step(static_cast<int>(0.4 / LoopbackRoom::kFrame));  // Bob hears it and answers
  t.b.client.call(2001, "RpcPlayerDead", CallTarget::AllViaServer, {Value::i16(0)});
  t.b.client.call(2001, "Shot", CallTarget::All);
  t.settle();
  EXPECT_EQ(t.c.seen.take(), (Lines{"call RpcPlayerDead on 2001 from 1", "call RpcPlayerDead on 2001 from 2",
                                    "call Shot on 2001 from 2"}));
}

// Another kind of call on the same object does not wait: the victim's own
// shots do not hold back the master's announcement of its death.
TEST(OrderingDomains, ADifferentCallOnTheSameObjectDoesNotWait) {
  ThreeInARoom t;
  t.loseForCy(senderChannel(2), 4);
  t.b.client.call(2001, "Shot", CallTarget::All);
  t.room.step();
  t.a.client.call(2001, "RpcPlayerDead", CallTarget::AllBuffered, {Value::i16(1001)});
  t.settle();
  EXPECT_EQ(t.c.seen.take(), (Lines{"call RpcPlayerDead on 2001 from 1", "call Shot on 2001 from 2"}));
}

// A newcomer whose snapshot is lost still hears of the room first, then of
// what the room kept, then of what was sent after it came in.
TEST(OrderingDomains, AJoinerWhoseSnapshotIsLostHearsTheRoomBeforeAnyCall) {
  ThreeInARoom t;
  t.a.client.call(1001, "AssembleTorvane", CallTarget::AllBuffered);
  t.settle();
  TestPeer& d = t.room.addPeer("Dee");
  t.settle();
  t.room.network.loseNext(d.conn, kToClient, net::Channel::Reliable, 2);
  d.client.joinRandomRoom();
  for (int i = 0; i < 60; ++i) {
    t.a.client.call(1001, "Shot", CallTarget::All);
    t.room.step();
  }
  t.settle();
  const Lines seen = d.seen.take();
  ASSERT_FALSE(seen.empty());
  const size_t joined = ThreeInARoom::indexOf(seen, "joined");
  const size_t made = ThreeInARoom::indexOf(seen, "instantiate Player 1001 from 1");
  const size_t kept = ThreeInARoom::indexOf(seen, "call AssembleTorvane on 1001 from 1");
  const size_t firstShot = ThreeInARoom::indexOf(seen, "call Shot on 1001 from 1");
  ASSERT_LT(firstShot, seen.size()) << "live calls reach the newcomer";
  EXPECT_LT(joined, made);
  EXPECT_LT(made, kept);
  EXPECT_LT(kept, firstShot);
  EXPECT_EQ(t.room.core.checkInvariants(), "");
}

// A peer's own values come before its unit: the unit starts from them.
TEST(OrderingDomains, AnObjectComesAfterTheValuesItsMakerWroteBeforeMakingIt) {
  ThreeInARoom t;
  t.loseForCy(net::Channel::Reliable, 2);
  t.a.client.setPeerProperties(1, {{"health", Value::u8(100)}});  // the master: a player holds just its unit
  ASSERT_EQ(t.a.client.instantiate("Shell", {}, kNoRotation, 0, {}), std::vector<int32_t>{1002});
  t.settle();
  EXPECT_EQ(t.c.seen.take(), (Lines{"props of 1 from 1: health", "instantiate Shell 1002 from 1"}));
}

// A new master's calls pass only where its peers already know it is the master.
TEST(OrderingDomains, ANewMastersCallsComeAfterTheChangeOfMaster) {
  ThreeInARoom t;
  t.loseForCy(net::Channel::Reliable, 2);
  t.a.client.setMaster(2);
  t.room.step(static_cast<int>(0.3 / LoopbackRoom::kFrame));  // Bob hears it
  t.b.client.call(999, "Instantiate", CallTarget::All, {Value::i32(1)});
  t.settle();
  EXPECT_EQ(t.c.seen.take(), (Lines{"master 2", "call Instantiate on 999 from 2"}));
}

}  // namespace
}  // namespace server
