// Joining and leaving without end must never use a room up: a leaver's
// number, and with it its range of view ids, comes free once its objects are
// gone, and the master's own ids come free as it destroys what it made.
#include <gtest/gtest.h>

#include "arena.h"

namespace server {
namespace {

using net::Value;
using testing::Arena;
using testing::CoreHarness;
namespace op = net::op;
namespace ev = net::ev;

TEST(Churn, AHundredThousandJoinsAndLeavesThroughOneRoomLeaveItAsItWas) {
  Arena arena;
  CoreHarness& h = arena.h;
  constexpr int32_t kBotView = 1002;
  h.send(arena.master, op::Instantiate{"Bot", {}, {}, 0, {}, {kBotView}});
  const ConnectionId churner = h.connect("Churn");
  constexpr int kCycles = 100000;
  net::PeerNumber highest = 0;
  constexpr double kCycleSeconds = 0.02;  // within every connection's rate
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    h.core.tick(cycle * kCycleSeconds);
    h.send(churner, op::JoinRoom{"r", {}});
    const net::PeerNumber number = h.take<ev::Joined>(churner).at(0).localPeer;
    highest = std::max(highest, number);
    // The joiner makes its unit; the master makes room for it by removing a bot.
    const int32_t unit = number * net::kViewsPerPeer + 1;
    h.send(churner, op::Instantiate{"Player", {}, {}, 0, {}, {unit}});
    h.send(churner, op::RemoteCall{net::CallTarget::AllBufferedViaServer, 0, unit, "AssembleTorvane", {}});
    h.send(arena.master, op::Destroy{kBotView});
    h.send(churner, op::LeaveRoom{});
    // The unit stays (the game's rooms keep a leaver's objects) until the master removes it and brings the bot back.
    h.send(arena.master, op::Destroy{unit});
    h.send(arena.master, op::Instantiate{"Bot", {}, {}, 0, {}, {kBotView}});
    h.clear();
  }
  EXPECT_EQ(highest, 3);
  EXPECT_TRUE(h.dropped.empty());
  const Room& room = *h.core.findRoom("r");
  EXPECT_EQ(room.peers().size(), 2u);
  EXPECT_EQ(room.buffer().size(), 1u);  // the master's bot
  EXPECT_EQ(room.views().size(), 1u);

  const ConnectionId late = arena.join("Late");
  EXPECT_EQ(room.peer(3)->conn, late);
  h.send(late, op::Instantiate{"Player", {}, {}, 0, {}, {3001}});
  EXPECT_EQ(h.take<ev::Instantiated>(arena.master).size(), 1u);
  arena.expectUnharmed("a hundred thousand joins and leaves");
}

}  // namespace
}  // namespace server
