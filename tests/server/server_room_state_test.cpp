// What rooms keep, held to caps that cost only whoever passes them: each
// writer's share of a room's values and kept entries, each peer's values, the
// rooms one connection makes, and the server's budget for all of it. A write
// over a cap is refused to its writer (an answer, not a drop) and changes
// nothing, so the master writing after it goes on as before.
#include <gtest/gtest.h>

#include "arena.h"

namespace server {
namespace {

using net::Refusal;
using net::Value;
using testing::Arena;
using testing::CoreHarness;
namespace op = net::op;
namespace ev = net::ev;

// Small caps, so a test fills them with a few writes.
Limits smallRooms() {
  Limits l;
  l.maxRoomPropKeys = 40;
  l.maxRoomPropBytes = 4000;
  l.maxBufferedEntries = 40;
  l.maxBufferedBytes = 8000;
  l.maxPeerPropKeys = 8;
  l.maxPeerPropBytes = 400;
  l.writerShare = 0.25;
  return l;
}

// The keys the master of a full room writes: three arrays and six per bot.
void writeMastersKeys(CoreHarness& h, ConnectionId master, int bots) {
  h.send(master, op::SetRoomProps{{{"score", Value::i32Array(std::vector<int32_t>(12, 8))}}, {}});
  for (int b = 0; b < bots; ++b) h.send(master, op::SetRoomProps{{{"health" + std::to_string(b), Value::i32(10)}}, {}});
}

// Writes `key` = `bytes` of text from `conn` and says how the server answered.
std::optional<Refusal> writeValue(CoreHarness& h, ConnectionId conn, const std::string& key, size_t bytes) {
  h.send(conn, op::SetRoomProps{{{key, Value::text(std::string(bytes, 'v'))}}, {}});
  const auto refused = h.take<ev::Refused>(conn);
  return refused.empty() ? std::nullopt : std::optional<Refusal>(refused.back().reason);
}

TEST(RoomValues, AWriterPastItsShareIsRefusedAndTheMasterWritesOn) {
  Arena arena(smallRooms());
  CoreHarness& h = arena.h;
  const ConnectionId hostile = arena.join("Mal");
  int refusedAt = -1;
  for (int i = 0; i < 20 && refusedAt < 0; ++i)
    if (writeValue(h, hostile, "junk" + std::to_string(i), 200) == Refusal::OverShare) refusedAt = i;
  EXPECT_EQ(refusedAt, 4);  // a quarter of 4000 bytes is 1000: four values of ~210 bytes fit
  EXPECT_FALSE(h.core.findRoom("r")->props().count("junk4"));
  EXPECT_TRUE(h.dropped.empty());

  // Leaving and coming back from the same address gives no fresh share.
  h.core.disconnected(hostile);
  const ConnectionId back = arena.join("Mal", "host-" + std::to_string(hostile));
  EXPECT_EQ(writeValue(h, back, "junk9", 200), Refusal::OverShare);

  writeMastersKeys(h, arena.master, 6);
  EXPECT_TRUE(h.take<ev::Refused>(arena.master).empty());
  EXPECT_EQ(h.core.findRoom("r")->props().count("health5"), 1u);
  arena.expectUnharmed("a writer over its share");
}

// A value counts against whoever wrote it last: when the master writes back a
// value a hostile peer had made huge, the hostile peer's share is free again.
TEST(RoomValues, AValueCountsAgainstItsLastWriter) {
  Arena arena(smallRooms());
  CoreHarness& h = arena.h;
  const ConnectionId hostile = arena.join("Mal");
  EXPECT_EQ(writeValue(h, hostile, "motd", 900), std::nullopt);
  EXPECT_EQ(writeValue(h, hostile, "other", 200), Refusal::OverShare);
  h.send(arena.master, op::SetRoomProps{{{"motd", Value::i32(1)}}, {}});  // back to one int
  EXPECT_EQ(writeValue(h, hostile, "other", 200), std::nullopt);
  arena.expectUnharmed("a value written back");
}

// Shares keep one writer from the room's cap; several together can reach it,
// and then the one whose write would pass it is refused. Rewriting a value
// that is already there costs nothing, so the master's play goes on.
TEST(RoomValues, TheRoomsCapRefusesTheWriteThatWouldPassIt) {
  Arena arena(smallRooms());
  CoreHarness& h = arena.h;
  writeMastersKeys(h, arena.master, 2);
  std::optional<Refusal> last;
  ConnectionId refused = 0;
  for (int w = 0; w < 6 && last != Refusal::OverCap; ++w) {
    const ConnectionId writer = arena.join("W" + std::to_string(w));
    for (int i = 0; i < 4 && !last; ++i) last = writeValue(h, writer, "w" + std::to_string(w) + "-" + std::to_string(i), 200);
    if (last == Refusal::OverCap) refused = writer;
    if (last == Refusal::OverShare) last.reset();
  }
  ASSERT_EQ(last, Refusal::OverCap);
  writeMastersKeys(h, arena.master, 2);
  EXPECT_TRUE(h.take<ev::Refused>(arena.master).empty());
  EXPECT_TRUE(h.dropped.empty());
  h.send(arena.master, op::RemoteCall{net::CallTarget::AllViaServer, 0, 999, "CmdShoot", {}});
  EXPECT_EQ(h.take<ev::Call>(arena.peer).size(), 1u);
  arena.expectOtherRoomUnharmed("a full room");
  const net::PeerNumber refusedPeer = static_cast<net::PeerNumber>(refused - arena.otherPeer + 2);  // after the two bystanders
  EXPECT_TRUE(h.log.contains(engine::LogLevel::Info, "refused set room properties from connection " +
                                                         std::to_string(refused) + " (room r, peer " +
                                                         std::to_string(refusedPeer) + "): over the cap (room values)"));
}

TEST(KeptEntries, AWriterPastItsShareOfKeptCallsIsRefusedAndTheMastersObjectsStillCome) {
  Arena arena(smallRooms());
  CoreHarness& h = arena.h;
  const ConnectionId hostile = arena.join("Mal");  // peer 3, ids from 3001
  std::optional<Refusal> refused;
  int kept = 0;
  for (; kept < 40 && !refused; ++kept) {
    h.send(hostile, op::RemoteCall{net::CallTarget::AllBuffered, 0, 999, "Spam", {Value::text(std::string(100, 's'))}});
    const auto r = h.take<ev::Refused>(hostile);
    if (!r.empty()) refused = r.back().reason;
  }
  EXPECT_EQ(refused, Refusal::OverShare);
  EXPECT_EQ(kept, 11);  // a quarter of 40 entries, or of 8000 bytes: ten calls of ~130 bytes fit
  h.send(hostile, op::Instantiate{"Player", {}, {}, 0, {}, {3001}});
  EXPECT_EQ(h.take<ev::Refused>(hostile).at(0).reason, Refusal::OverShare);

  for (int bot = 0; bot < 4; ++bot) {
    h.send(arena.master, op::Instantiate{"Bot", {}, {}, 0, {}, {1001 + bot}});
    h.send(arena.master, op::RemoteCall{net::CallTarget::AllBufferedViaServer, 0, 1001 + bot, "AssembleTorvane", {}});
  }
  EXPECT_TRUE(h.take<ev::Refused>(arena.master).empty());
  const ConnectionId late = arena.join("Late");
  EXPECT_EQ(h.take<ev::Instantiated>(late).size(), 4u);
  EXPECT_TRUE(h.dropped.empty());
  arena.expectUnharmed("a writer over its share of kept calls");
}

TEST(PeerValues, APeerPastItsOwnCapIsRefused) {
  Arena arena(smallRooms());
  CoreHarness& h = arena.h;
  const ConnectionId hostile = arena.join("Mal");
  h.send(hostile, op::SetPeerProps{3, {{"big", Value::text(std::string(500, 'p'))}}, {}});
  EXPECT_EQ(h.take<ev::Refused>(hostile).at(0).reason, Refusal::OverCap);
  EXPECT_TRUE(h.core.findRoom("r")->peer(3)->props.empty());
  EXPECT_TRUE(h.take<ev::PeerPropsChanged>(arena.peer).empty());
  const ConnectionId joiner = h.connect("Heavy");
  net::Properties many;
  for (int i = 0; i < 9; ++i) many["k" + std::to_string(i)] = Value::u8(1);
  h.send(joiner, op::JoinRoom{"r", many});
  EXPECT_EQ(h.take<ev::Refused>(joiner).at(0).reason, Refusal::OverCap);
  EXPECT_TRUE(h.dropped.empty());
  arena.expectUnharmed("a peer over its own cap");
}

// Rooms that wait out their time to live empty are the cheap way to fill a
// server; one connection may have made only so many that still exist.
TEST(RoomsMade, OneConnectionMakesOnlySoManyRoomsAtOnce) {
  Arena arena;
  CoreHarness& h = arena.h;
  const ConnectionId maker = h.connect("Maker");
  net::RoomOptions lingering;
  lingering.visible = false;
  lingering.emptyRoomTtlMs = 30000;
  const size_t cap = h.core.limits().maxRoomsPerConnection;
  for (size_t i = 0; i < cap; ++i) {
    h.create(maker, "", lingering);
    h.send(maker, op::LeaveRoom{});
  }
  h.create(maker, "", lingering);
  const auto refused = h.take<ev::Refused>(maker);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].reason, Refusal::TooManyRooms);
  EXPECT_EQ(h.core.roomCount(), cap + 2);

  h.core.tick(31.0);  // the empty ones expire
  h.create(maker, "", lingering);
  EXPECT_TRUE(h.take<ev::Refused>(maker).empty());
  const ConnectionId other = h.connect("Other");
  h.create(other, "", lingering);
  EXPECT_TRUE(h.take<ev::Refused>(other).empty());
  arena.expectUnharmed("a connection making rooms");
}

// The last line: all rooms together keep no more than the server's budget.
// At the budget, growing is refused everywhere, and everything that does not
// grow the state (calls, streams, rewriting a value) goes on.
TEST(ServerBudget, AtTheBudgetGrowingIsRefusedAndPlayGoesOn) {
  Limits limits;
  limits.roomStateBudgetBytes = 64 * 1024;
  Arena arena(limits);
  CoreHarness& h = arena.h;
  writeMastersKeys(h, arena.master, 0);
  std::vector<ConnectionId> fillers;
  std::optional<Refusal> refused;
  for (int f = 0; f < 40 && !refused; ++f) {
    const ConnectionId filler = h.connect("F" + std::to_string(f));
    fillers.push_back(filler);
    h.create(filler, "fill" + std::to_string(f));
    for (int i = 0; i < 3 && !refused; ++i) refused = writeValue(h, filler, "v" + std::to_string(i), 2000);
    if (!refused) {
      const auto r = h.take<ev::Refused>(filler);
      if (!r.empty()) refused = r.back().reason;
    }
  }
  EXPECT_EQ(refused, Refusal::ServerBudget);
  EXPECT_LE(h.core.budget().used(), limits.roomStateBudgetBytes);
  EXPECT_EQ(writeValue(h, arena.master, "new", 2000), Refusal::ServerBudget);
  const ConnectionId another = h.connect("Another");
  h.create(another, "one-more");
  EXPECT_EQ(h.take<ev::Refused>(another).at(0).reason, Refusal::ServerBudget);
  EXPECT_EQ(h.core.findRoom("one-more"), nullptr);

  // What does not grow the state still goes through.
  h.send(arena.master, op::RemoteCall{net::CallTarget::AllViaServer, 0, 999, "CmdShoot", {}});
  EXPECT_EQ(h.take<ev::Call>(arena.peer).size(), 1u);
  writeMastersKeys(h, arena.master, 0);  // the same twelve levels again
  EXPECT_TRUE(h.take<ev::Refused>(arena.master).empty());
  EXPECT_TRUE(h.dropped.empty());

  // When rooms go, their part of the budget comes back.
  for (ConnectionId f : fillers) h.core.disconnected(f);
  h.create(another, "one-more");
  EXPECT_NE(h.core.findRoom("one-more"), nullptr);
  arena.expectUnharmed("a full budget, freed");
}

}  // namespace
}  // namespace server
