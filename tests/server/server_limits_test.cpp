// Limits on each connection and each address: a connection that never says
// hello, one address too many, a peer that takes in nothing, a message that
// announces itself as too large. Each offender is dropped and told why; the
// rooms around it go on. Also what other peers see of a nickname.
#include <gtest/gtest.h>

#include "arena.h"
#include "net/server/nickname.h"

namespace server {
namespace {

using net::DropReason;
using testing::Arena;
using testing::CoreHarness;
namespace op = net::op;
namespace ev = net::ev;

TEST(ConnectionLimits, AConnectionThatNeverSaysHelloIsDroppedAfterItsTime) {
  Arena arena;
  CoreHarness& h = arena.h;
  const double hello = h.core.limits().helloSeconds;
  const ConnectionId silent = h.skipConnection();
  h.core.connected(silent, "host-silent");
  h.core.tick(hello - 0.2);
  h.pump();
  EXPECT_TRUE(h.dropped.empty());
  const ConnectionId late = arena.join("Late");  // greets in time, joins, talks
  h.core.tick(hello + 0.2);
  h.pump();
  EXPECT_EQ(h.dropped, std::set<ConnectionId>{silent});
  EXPECT_EQ(h.take<ev::Dropped>(silent).at(0).reason, DropReason::HelloTimeout);
  EXPECT_TRUE(h.log.contains(engine::LogLevel::Warning, "dropped connection 5: no hello in time"));
  EXPECT_EQ(h.core.findRoom("r")->peers().size(), 3u);
  (void)late;
  arena.expectUnharmed("a silent connection");
}

// A household behind one address plays; the address's next connection is
// told it is one too many, and once one of them goes there is room again.
TEST(ConnectionLimits, OneAddressHoldsOnlySoManyConnections) {
  Arena arena;
  CoreHarness& h = arena.h;
  const size_t cap = h.core.limits().maxConnectionsPerAddress;
  std::vector<ConnectionId> home;
  for (size_t i = 0; i < cap; ++i) home.push_back(h.connect("home", "198.51.100.7"));
  EXPECT_TRUE(h.take<ev::Welcome>(home.back()).size() == 1);
  const ConnectionId extra = h.connect("extra", "198.51.100.7");
  EXPECT_TRUE(h.dropped.count(extra));
  EXPECT_EQ(h.take<ev::Dropped>(extra).at(0).reason, DropReason::AddressLimit);
  EXPECT_TRUE(h.take<ev::Welcome>(extra).empty());
  EXPECT_TRUE(h.log.contains(engine::LogLevel::Warning,
                             "refused connection " + std::to_string(extra) +
                                                                " from 198.51.100.7: too many connections from one address"));

  h.core.disconnected(home.front());
  const ConnectionId again = h.connect("again", "198.51.100.7");
  EXPECT_FALSE(h.dropped.count(again));
  h.send(again, op::JoinRoom{"r", {}});
  EXPECT_EQ(h.take<ev::Joined>(again).size(), 1u);
  arena.expectUnharmed("a crowded address");
}

// A peer that stops taking in what it is sent (it never acknowledges) would
// make the server hold ever more for it; past its queue's cap it goes, and
// what was queued for it goes too.
TEST(ConnectionLimits, APeerThatTakesInNothingIsDroppedNotTheServersMemory) {
  Arena arena;
  CoreHarness& h = arena.h;
  const ConnectionId stuck = arena.join("Stuck");
  const size_t cap = h.core.limits().maxSendQueueBytes;
  h.core.sendQueue(stuck, cap);
  h.core.sendQueue(arena.peer, cap / 2);
  h.pump();
  EXPECT_TRUE(h.dropped.empty());

  std::vector<net::Outgoing> out;
  h.core.sendQueue(stuck, cap + 1);
  h.core.takeOutgoing(out);
  ASSERT_FALSE(out.empty());
  EXPECT_TRUE(out.back().disconnect && out.back().discardQueued);
  EXPECT_EQ(out.back().to, stuck);
  EXPECT_TRUE(h.log.contains(engine::LogLevel::Warning, "dropped connection 5 (room r, peer 3): not taking in what "
                                                        "the server sends (" + std::to_string(cap + 1) +
                                                            " bytes waiting)"));
  EXPECT_EQ(h.core.findRoom("r")->peers().size(), 2u);
  h.clear();
  arena.expectUnharmed("a peer that took in nothing");
}

// The transport sees a message's size when its first fragment comes in; the
// sender hears at once why it will never arrive.
TEST(ConnectionLimits, AMessageOverTheSizeCapDropsItsSenderAtOnce) {
  Arena arena;
  CoreHarness& h = arena.h;
  const ConnectionId big = arena.join("Big");
  h.core.oversized(big, 1 << 20);
  h.pump();
  EXPECT_EQ(h.dropped, std::set<ConnectionId>{big});
  const auto told = h.take<ev::Dropped>(big);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].reason, DropReason::Oversized);
  EXPECT_EQ(told[0].detail, "1048576 bytes");
  arena.expectUnharmed("an oversized message");
}

TEST(Nicknames, ControlCharactersGoLengthIsCappedDuplicatesStay) {
  struct Case {
    std::string raw, seen;
  };
  const Case cases[] = {
      {"Ana", "Ana"},
      {"A\nna\t\x1b[31m", "Ana[31m"},
      {"Bob\x7f", "Bob"},
      {"Z\xc2\x85oe\xc2\x9f", "Zoe"},           // C1 controls, written as UTF-8
      {"Zoë \xe2\x98\x85", "Zoë \xe2\x98\x85"},  // letters and symbols of any script stay
      {std::string(40, 'x'), std::string(32, 'x')},
      {std::string(31, 'x') + "ë", std::string(31, 'x')},  // never half a character
      {"\n\r", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(cleanNickname(c.raw, 32), c.seen) << c.raw;

  Arena arena;
  CoreHarness& h = arena.h;
  const ConnectionId twin = arena.join("Ana\x07");
  const auto entered = h.take<ev::PeerEntered>(arena.master);
  ASSERT_EQ(entered.size(), 1u);
  EXPECT_EQ(entered[0].peer.nickname, "Ana");  // the same as the master's: two may share a name
  h.send(twin, op::SetNickname{"Ana\r\nBob"});
  EXPECT_EQ(h.take<ev::PeerRenamed>(arena.peer).at(0).nickname, "AnaBob");
  EXPECT_EQ(h.core.findRoom("r")->peer(3)->nickname, "AnaBob");
}

}  // namespace
}  // namespace server
