// What the game gives a player to write, held by the server whoever the
// master is: the seat counts and every bot's values are the master's; a
// player raises only its own seat's level, by what one orb can give; a
// power-up is used up on the master's word alone; and a player holds its
// unit, not a crowd of objects. Each refusal answers the writer only, is
// logged, and leaves the room working for everyone else.
#include <gtest/gtest.h>

#include <climits>

#include "arena.h"

namespace server {
namespace {

using net::ElementChange;
using net::Refusal;
using net::Value;
using testing::Arena;
using testing::CoreHarness;
namespace op = net::op;
namespace ev = net::ev;

constexpr int kSeats = 12;
constexpr int32_t kLargestOrb = 512;  // the richest orb, of the tenth tier: 2^9 levels

// Whether the server's log has an info line holding `text`.
bool logged(const CoreHarness& h, const std::string& text) {
  for (const engine::LogEntry& e : h.log.entries())
    if (e.level == engine::LogLevel::Info && e.text.find(text) != std::string::npos) return true;
  return false;
}

std::optional<Refusal> answer(CoreHarness& h, ConnectionId conn) {
  const auto refused = h.take<ev::Refused>(conn);
  return refused.empty() ? std::nullopt : std::optional<Refusal>(refused.back().reason);
}

std::vector<int32_t> array(CoreHarness& h, const std::string& key) {
  const auto& props = h.core.findRoom("r")->props();
  auto it = props.find(key);
  const auto* a = it == props.end() ? nullptr : it->second.get<std::vector<int32_t>>();
  return a ? *a : std::vector<int32_t>{};
}

// The arrays a master writes as it opens the match.
void openMatch(Arena& arena) {
  arena.h.send(arena.master, op::SetRoomProps{{{"playerSize", Value::i32Array(std::vector<int32_t>(kSeats, 0))},
                                               {"botSize", Value::i32Array(std::vector<int32_t>(kSeats, 1))},
                                               {"score", Value::i32Array(std::vector<int32_t>(kSeats, 8))}},
                                              {}});
  ASSERT_EQ(answer(arena.h, arena.master), std::nullopt);
}

TEST(WriteRules, OnlyTheMasterWritesTheSeatCountsAndEveryBotsValues) {
  Arena arena;
  CoreHarness& h = arena.h;
  openMatch(arena);
  const ConnectionId hostile = arena.join("Mal");
  h.take<ev::RoomPropsChanged>(arena.peer);
  const std::vector<std::string> mastersKeys = {"playerSize", "botSize", "team11", "name0",
                                                "health3",    "shield7", "ammo2",  "bullet5"};
  for (const std::string& key : mastersKeys) {
    h.send(hostile, op::SetRoomProps{{{key, Value::i32Array(std::vector<int32_t>(kSeats, 1))}}, {}});
    EXPECT_EQ(answer(h, hostile), Refusal::MasterKey) << key;
  }
  h.send(hostile, op::ChangeArrayElement{"playerSize", 4, ElementChange::Set, 1});
  EXPECT_EQ(answer(h, hostile), Refusal::MasterKey);
  EXPECT_EQ(array(h, "playerSize"), std::vector<int32_t>(kSeats, 0));
  EXPECT_EQ(array(h, "botSize"), std::vector<int32_t>(kSeats, 1));
  EXPECT_FALSE(h.core.findRoom("r")->props().count("health3"));
  EXPECT_TRUE(h.take<ev::RoomPropsChanged>(arena.peer).empty()) << "nothing of it was relayed";
  EXPECT_TRUE(logged(h, "the master's value (playerSize)"));
  // A player's own words that merely look alike are its to write.
  h.send(hostile, op::SetRoomProps{{{"healthy", Value::i32(1)}, {"team", Value::i32(1)}}, {}});
  EXPECT_EQ(answer(h, hostile), std::nullopt);

  for (const std::string& key : mastersKeys) {
    h.send(arena.master, op::SetRoomProps{{{key, Value::i32Array(std::vector<int32_t>(kSeats, 2))}}, {}});
    EXPECT_EQ(answer(h, arena.master), std::nullopt) << key;
  }
  arena.expectUnharmed("a player writing the master's values");
}

// The right goes with the role, not with the peer that first held it.
TEST(WriteRules, TheMastersKeysFollowTheRole) {
  Arena arena;
  CoreHarness& h = arena.h;
  openMatch(arena);
  h.send(arena.master, op::SetMaster{2});
  h.core.tick(h.core.now() + net::kPreviousMasterGraceSeconds + 0.5);
  h.send(arena.peer, op::ChangeArrayElement{"playerSize", 1, ElementChange::Set, 1});
  EXPECT_EQ(answer(h, arena.peer), std::nullopt);
  h.send(arena.master, op::ChangeArrayElement{"playerSize", 0, ElementChange::Set, 1});
  EXPECT_EQ(answer(h, arena.master), Refusal::MasterKey);
  EXPECT_EQ(array(h, "playerSize"), (std::vector<int32_t>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(WriteRules, APlayerRaisesOnlyItsOwnSeatsLevelByAtMostOneOrb) {
  Arena arena;
  CoreHarness& h = arena.h;
  openMatch(arena);
  const ConnectionId hostile = arena.join("Mal");
  // Without a seat nothing is its own; naming one itself gives it none.
  h.send(hostile, op::SetPeerProps{3, {{"team", Value::u8(3)}}, {}});
  h.send(hostile, op::ChangeArrayElement{"score", 3, ElementChange::Add, 1});
  EXPECT_EQ(answer(h, hostile), Refusal::LevelRule);
  // Its seat is the one the master gives it.
  h.send(arena.master, op::RemoteCall{net::CallTarget::Peer, 3, {7, "spawnPrefab", {Value::peer(3), Value::i32(3)}}});
  h.send(hostile, op::RemoteCall{net::CallTarget::Peer, 3, {7, "spawnPrefab", {Value::peer(3), Value::i32(0)}}});
  struct Case {
    uint8_t index;
    ElementChange how;
    int32_t value;
    bool allowed;
  };
  const Case cases[] = {
      {3, ElementChange::Add, 1, true},             {3, ElementChange::Add, kLargestOrb, true},
      {3, ElementChange::Add, kLargestOrb + 1, false}, {3, ElementChange::Add, INT_MAX, false},
      {3, ElementChange::Add, 0, false},            {3, ElementChange::Add, -1, false},
      {3, ElementChange::Add, INT_MIN, false},      {3, ElementChange::Set, 9, false},
      {0, ElementChange::Add, 1, false},            {11, ElementChange::Add, kLargestOrb, false},
  };
  for (const Case& c : cases) {
    h.send(hostile, op::ChangeArrayElement{"score", c.index, c.how, c.value});
    EXPECT_EQ(answer(h, hostile), c.allowed ? std::nullopt : std::optional<Refusal>(Refusal::LevelRule))
        << int(c.index) << " " << c.value;
  }
  h.send(hostile, op::SetRoomProps{{{"score", Value::i32Array(std::vector<int32_t>(kSeats, INT_MAX))}}, {}});
  EXPECT_EQ(answer(h, hostile), Refusal::LevelRule);
  EXPECT_EQ(array(h, "score"), (std::vector<int32_t>{8, 8, 8, 8 + 1 + kLargestOrb, 8, 8, 8, 8, 8, 8, 8, 8}));

  // The master resets a seat and adds what it judged.
  h.send(arena.master, op::ChangeArrayElement{"score", 3, ElementChange::Set, 8});
  h.send(arena.master, op::ChangeArrayElement{"score", 0, ElementChange::Add, 4});
  EXPECT_EQ(answer(h, arena.master), std::nullopt);
  EXPECT_EQ(array(h, "score"), (std::vector<int32_t>{12, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8}));
  arena.expectUnharmed("a player writing levels");
}

TEST(WriteRules, APowerUpIsUsedUpOnlyOnTheMastersWord) {
  Arena arena;
  CoreHarness& h = arena.h;
  const ConnectionId hostile = arena.join("Mal");
  const int32_t spawnerView = 40;  // a scene view
  h.send(hostile, op::RemoteCall{net::CallTarget::AllViaServer, 0, {spawnerView, "Destroy", {}}});
  EXPECT_EQ(answer(h, hostile), Refusal::MasterCall);
  EXPECT_TRUE(h.take<ev::Call>(arena.peer).empty());
  EXPECT_TRUE(h.take<ev::Call>(arena.master).empty());
  EXPECT_TRUE(logged(h, "the master's call (Destroy)"));
  // Other calls of the player pass as before.
  h.send(hostile, op::RemoteCall{net::CallTarget::Peer, 1, {spawnerView, "ClaimOrb", {}}});
  EXPECT_EQ(answer(h, hostile), std::nullopt);
  EXPECT_EQ(h.take<ev::Call>(arena.master).size(), 1u);

  h.send(arena.master, op::RemoteCall{net::CallTarget::AllViaServer, 0, {spawnerView, "Destroy", {}}});
  EXPECT_EQ(answer(h, arena.master), std::nullopt);
  const auto calls = h.take<ev::Call>(arena.peer);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "Destroy");
  arena.expectUnharmed("a player using up a power-up");
}

TEST(WriteRules, APlayerHoldsItsUnitAndTheMasterEveryBot) {
  Arena arena;
  CoreHarness& h = arena.h;
  const ConnectionId hostile = arena.join("Mal");
  const auto make = [&](ConnectionId conn, int32_t id) {
    h.send(conn, op::Instantiate{"Unit", {}, {1, 0, 0, 0}, 0, {}, {id}});
    return answer(h, conn);
  };
  const int32_t own = 3 * net::kViewsPerPeer;
  EXPECT_EQ(make(hostile, own + 1), std::nullopt);
  EXPECT_EQ(make(hostile, own + 2), Refusal::ObjectCap);
  EXPECT_EQ(make(hostile, own + 3), Refusal::ObjectCap);
  EXPECT_EQ(h.take<ev::Instantiated>(arena.peer).size(), 1u);
  // Its unit gone (a death, a new life), it makes the next one.
  h.send(hostile, op::Destroy{own + 1});
  EXPECT_EQ(make(hostile, own + 4), std::nullopt);

  // The master's unit and twelve bots.
  for (int32_t i = 1; i <= 13; ++i) EXPECT_EQ(make(arena.master, net::kViewsPerPeer + i), std::nullopt) << i;
  arena.expectUnharmed("a player making objects");
}

}  // namespace
}  // namespace server
