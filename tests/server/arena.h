#pragma once
// Two rooms of well-behaved peers around whatever a test does wrong: room
// "r" (its master and one peer), which the offender joins, and room "s" (its
// own master and peer) elsewhere on the server. After the offence, both rooms
// must still do everything the game does.

#include <gtest/gtest.h>

#include "core_harness.h"

namespace server::testing {

class Arena {
 public:
  static constexpr int32_t kMatchScene = 1;

  explicit Arena(Limits limits = {}) : h(limits) {
    master = h.connect("Ana");
    peer = h.connect("Bob");
    otherMaster = h.connect("Cy");
    otherPeer = h.connect("Dee");
    open(master, peer, "r");
    open(otherMaster, otherPeer, "s");
    h.clear();
  }

  CoreHarness h;
  ConnectionId master = 0, peer = 0, otherMaster = 0, otherPeer = 0;

  // A new greeted connection in room "r"; it comes from a host of its own unless told.
  ConnectionId join(const std::string& nickname, const std::string& address = {}) {
    const ConnectionId conn = h.connect(nickname, address);
    h.send(conn, net::op::JoinRoom{"r", {}});
    h.take<net::ev::Joined>(conn);
    return conn;
  }

  // The well-behaved peers in both rooms write values, call each other and
  // are heard; nobody of theirs is refused or dropped.
  void expectUnharmed(const std::string& after) {
    expectRoomWorks(master, peer, after + ", room r");
    expectOtherRoomUnharmed(after);
  }
  // Only room "s", for when the test has filled room "r" on purpose.
  void expectOtherRoomUnharmed(const std::string& after) { expectRoomWorks(otherMaster, otherPeer, after + ", room s"); }

 private:
  void open(ConnectionId creator, ConnectionId joiner, const std::string& room) {
    net::RoomOptions options;
    options.maxPeers = 12;
    options.cleanupOnLeave = false;  // as the game makes its rooms
    h.create(creator, room, options);
    h.send(creator, net::op::LoadScene{kMatchScene});
    h.send(joiner, net::op::JoinRoom{room, {}});
  }

  void expectRoomWorks(ConnectionId a, ConnectionId b, const std::string& where) {
    const std::string key = "fine" + std::to_string(++checks_);
    h.send(a, net::op::SetRoomProps{{{key, net::Value::i32(checks_)}}, {}});
    h.send(a, net::op::RemoteCall{net::CallTarget::AllViaServer, 0, 999, key, {}});
    h.send(b, net::op::SetPeerProps{kJoinerPeer, {{"health", net::Value::u8(10)}}, {}});
    const auto values = h.take<net::ev::RoomPropsChanged>(b);
    const auto calls = h.take<net::ev::Call>(b);
    const auto peerValues = h.take<net::ev::PeerPropsChanged>(a);
    EXPECT_TRUE(!values.empty() && values.back().changes.count(key)) << where;
    EXPECT_TRUE(!calls.empty() && calls.back().method == key) << where;
    EXPECT_FALSE(peerValues.empty()) << where;
    EXPECT_TRUE(h.take<net::ev::Refused>(a).empty() && h.take<net::ev::Refused>(b).empty()) << where;
    EXPECT_FALSE(h.dropped.count(a) || h.dropped.count(b)) << where;
  }
  static constexpr net::PeerNumber kJoinerPeer = 2;  // each room's second peer, which never leaves
  int checks_ = 0;
};

}  // namespace server::testing
