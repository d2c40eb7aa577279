// Join-or-create on a server with several shards: the front answers with the
// shard that holds the room, or the one that is making it, so that two
// players who press Play together meet there.
#include <gtest/gtest.h>

#include "server/online_peer.h"
#include "server/prometheus_text.h"
#include "server/server_process.h"

namespace server::testing {
namespace {

struct Player : OnlinePeer {
  static constexpr int32_t kMatchScene = 1;
  Player(uint16_t port, const std::string& name, net::RoomOptions options, bool loadsTheMatch)
      : OnlinePeer(port, name), options(options) {
    if (loadsTheMatch)
      subscriptions.push_back(client.events().roomCreated.subscribe([this] { client.loadScene(kMatchScene); }));
    subscriptions.push_back(client.events().roomCreated.subscribe([this] { ++made; }));
  }
  void onConnected() override {
    OnlinePeer::onConnected();
    client.joinOrCreateRoom(options);
  }
  net::RoomOptions options;
  int made = 0;
};

double connectionsOn(const ServerProcess& server, int shard) {
  return test_support::parsePrometheus(server.get("/metrics"))
      .value("torvane_connections{shard=\"" + std::to_string(shard) + "\"}");
}

// Makes a room by name-less create, which takes the front's turn for new rooms.
struct Hider : OnlinePeer {
  using OnlinePeer::OnlinePeer;
  void onConnected() override {
    OnlinePeer::onConnected();
    net::RoomOptions hidden;
    hidden.visible = false;
    client.createRoom("", hidden);
  }
};

net::RoomOptions matchOptions() {
  net::RoomOptions o;
  o.maxPeers = 12;
  return o;
}

}  // namespace

TEST(ShardMeeting, TwoPlayersWhoAskTogetherMeetOnTheShardThatMakesTheRoomAndLaterOnesFollow) {
  ServerProcess server({"--threads", "3"});
  ASSERT_TRUE(server.started()) << server.transcript();
  // A hidden room on the front first, so that the next room is made on
  // another shard and the pair must be sent there.
  Hider hider(server.port, "hider");
  ASSERT_TRUE(hider.pumpUntil([&] { return hider.client.inRoom(); }, 10));

  // Neither loads the match yet: the room they meet in has no scene.
  Player first(server.port, "first", matchOptions(), false), second(server.port, "second", matchOptions(), false);
  ASSERT_TRUE(first.pumpUntil([&] { return first.client.peerCount() == 2 && second.client.peerCount() == 2; }, 10,
                              {&second, &hider}))
      << server.transcript();
  EXPECT_EQ(first.client.roomName(), second.client.roomName());
  EXPECT_NE(first.client.roomName(), hider.client.roomName());
  EXPECT_EQ(first.made + second.made, 1) << "one of them made the room, the other joined it";
  EXPECT_EQ(first.connects + second.connects, 2) << "the move is not news to the game";
  EXPECT_TRUE(first.pumpUntil([&] { return connectionsOn(server, 1) == 2; }, 5, {&second, &hider}))
      << "both were sent to the shard that made the room\n" << server.get("/metrics");

  // Once its maker loads the match, a later player is sent to it as to any open room.
  Player& maker = first.made ? first : second;
  maker.client.loadScene(Player::kMatchScene);
  Player late(server.port, "late", matchOptions(), true);
  ASSERT_TRUE(late.pumpUntil([&] { return late.client.inRoom(); }, 10, {&first, &second, &hider}));
  EXPECT_EQ(late.client.roomName(), first.client.roomName());
  EXPECT_EQ(late.made, 0);
}


// The front sends players to the shard making a room only while such a room
// may still take them in; after that, new rooms go round the shards again.
TEST(ShardMeeting, OnceTheRoomBeingMadeCouldNoLongerTakeAnyoneNewRoomsGoToTheNextShard) {
  ServerProcess server({"--threads", "3", "--scene-seconds", "1"});
  ASSERT_TRUE(server.started()) << server.transcript();
  Hider hider(server.port, "hider");
  ASSERT_TRUE(hider.pumpUntil([&] { return hider.client.inRoom(); }, 10));
  Player first(server.port, "first", matchOptions(), false);
  ASSERT_TRUE(first.pumpUntil([&] { return first.client.inRoom(); }, 10, {&hider}));
  // Its maker never loads the match, so the room closes after a second.
  first.pumpUntil([] { return false; }, 1.5, {&hider});

  Player second(server.port, "second", matchOptions(), false);
  ASSERT_TRUE(second.pumpUntil([&] { return second.client.inRoom(); }, 10, {&first, &hider}));
  EXPECT_NE(second.client.roomName(), first.client.roomName());
  EXPECT_EQ(second.made, 1);
  EXPECT_TRUE(second.pumpUntil([&] { return connectionsOn(server, 1) == 1 && connectionsOn(server, 2) == 1; }, 5,
                               {&first, &hider}))
      << server.get("/metrics");
}

}  // namespace server::testing
