// torvane-server with several shards, and several servers on one Redis:
// where matchmaking sends a client, and what the operations port says.
#include <gtest/gtest.h>

#include "common/redis_process.h"
#include "server/online_peer.h"
#include "server/prometheus_text.h"
#include "server/server_process.h"
#include "server/server_program.h"

namespace server::testing {
namespace {

using test_support::parsePrometheus;

// Makes a room as the game does: a random join, and a create when none is
// open; the maker loads the match, without which nobody is sent to the room.
struct Matchmaker : OnlinePeer {
  static constexpr int32_t kMatchScene = 1;
  Matchmaker(uint16_t port, const std::string& name, net::RoomOptions options = {})
      : OnlinePeer(port, name), options(options) {
    subscriptions.push_back(client.events().roomCreated.subscribe([this] { client.loadScene(kMatchScene); }));
  }
  void onConnected() override {
    OnlinePeer::onConnected();
    client.joinRandomRoom();
  }
  void onJoinRandomFailed(net::Refusal r, const std::string& detail) override {
    OnlinePeer::onJoinRandomFailed(r, detail);
    client.createRoom("", options);
  }
  net::RoomOptions options;
};

bool inRoomOf(OnlinePeer& p, size_t peers) { return p.client.inRoom() && p.client.peerCount() == peers; }

double connectionsOn(const ServerProcess& server, int shard) {
  return parsePrometheus(server.get("/metrics")).value("torvane_connections{shard=\"" + std::to_string(shard) + "\"}");
}

TEST(Shards, ARandomJoinOnTheFrontLandsInTheOpenRoomOfAnotherShard) {
  ServerProcess server({"--threads", "3"});
  ASSERT_TRUE(server.started()) << server.transcript();
  // The first room is made on the front and hidden from random joins, so the
  // second is made on shard 1; a random join must be sent there.
  net::RoomOptions hidden;
  hidden.visible = false;
  Matchmaker hider(server.port, "hider", hidden);
  ASSERT_TRUE(hider.pumpUntil([&] { return hider.client.inRoom(); }, 10));
  Matchmaker maker(server.port, "maker");
  ASSERT_TRUE(maker.pumpUntil([&] { return maker.client.inRoom(); }, 10));
  EXPECT_NE(maker.client.roomName(), hider.client.roomName());

  Matchmaker joiner(server.port, "joiner");
  ASSERT_TRUE(joiner.pumpUntil([&] { return inRoomOf(joiner, 2); }, 10, {&maker, &hider}));
  EXPECT_EQ(joiner.client.roomName(), maker.client.roomName());
  EXPECT_EQ(joiner.connects, 1);  // the move is not news to the game
  EXPECT_EQ(joiner.joins, 1);
  EXPECT_TRUE(joiner.randomRefusals.empty());
  EXPECT_TRUE(joiner.client.clockSynced() || joiner.pumpUntil([&] { return joiner.client.clockSynced(); }, 5));
  // Both on shard 1, and the front has let go of the joiner's first connection.
  EXPECT_TRUE(hider.pumpUntil([&] { return connectionsOn(server, 1) == 2 && connectionsOn(server, 0) == 1; }, 5,
                              {&maker, &joiner}))
      << server.get("/metrics");
}

TEST(Shards, TwelvePeersOfOneRoomAreAllOnOneShard) {
  ServerProcess server({"--threads", "4"});
  ASSERT_TRUE(server.started()) << server.transcript();
  // A hidden room on the front, so that the room of twelve is made on shard
  // 1 and every joiner after its maker is sent there.
  net::RoomOptions hidden;
  hidden.visible = false;
  Matchmaker hider(server.port, "hider", hidden);
  ASSERT_TRUE(hider.pumpUntil([&] { return hider.client.inRoom(); }, 10));
  std::vector<std::unique_ptr<Matchmaker>> peers;
  std::vector<OnlinePeer*> all = {&hider};
  net::RoomOptions twelve;
  twelve.maxPeers = 12;
  for (int i = 0; i < 12; ++i) {
    peers.push_back(std::make_unique<Matchmaker>(server.port, "p" + std::to_string(i), twelve));
    all.push_back(peers.back().get());
    ASSERT_TRUE(peers.back()->pumpUntil([&] { return peers.back()->client.inRoom(); }, 10, all));
  }
  ASSERT_TRUE(peers[0]->pumpUntil([&] { return inRoomOf(*peers[0], 12); }, 10, all));
  for (auto& p : peers) EXPECT_EQ(p->client.roomName(), peers[0]->client.roomName());
  // A thirteenth finds the room full and makes the next room on the next shard.
  Matchmaker late(server.port, "late", twelve);
  ASSERT_TRUE(late.pumpUntil([&] { return late.client.inRoom(); }, 10, all));
  EXPECT_NE(late.client.roomName(), peers[0]->client.roomName());

  const auto metrics = parsePrometheus(server.get("/metrics"));
  ASSERT_EQ(metrics.error, "");
  EXPECT_TRUE(hider.pumpUntil([&] { return connectionsOn(server, 1) == 12; }, 5, all)) << server.get("/metrics");
  EXPECT_EQ(metrics.value("torvane_rooms{shard=\"1\"}"), 1);
  EXPECT_EQ(metrics.value("torvane_rooms{shard=\"2\"}"), 1);  // the thirteenth's
}

// The server's limits hold on a shard that is not the front: nicknames are
// cut and rooms capped there as well.
TEST(Shards, AShardBehindTheFrontHoldsTheServersLimits) {
  ServerProcess server({"--threads", "2", "--max-nickname-bytes", "4", "--max-peers-per-room", "2"});
  ASSERT_TRUE(server.started()) << server.transcript();
  net::RoomOptions hidden;
  hidden.visible = false;
  Matchmaker hider(server.port, "hider", hidden);  // on the front, so the next room is on shard 1
  ASSERT_TRUE(hider.pumpUntil([&] { return hider.client.inRoom(); }, 10));
  Matchmaker maker(server.port, "maker-of-rooms");
  ASSERT_TRUE(maker.pumpUntil([&] { return maker.client.inRoom(); }, 10, {&hider}));
  Matchmaker joiner(server.port, "joiner");
  ASSERT_TRUE(joiner.pumpUntil([&] { return inRoomOf(joiner, 2); }, 10, {&maker, &hider}));
  EXPECT_TRUE(hider.pumpUntil([&] { return connectionsOn(server, 1) == 2; }, 5, {&maker, &joiner}));
  const net::PeerState* made = joiner.client.peer(maker.client.localPeer());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->nickname, "make");

  // Two is the cap: a third finds no open room and makes its own.
  Matchmaker third(server.port, "third");
  ASSERT_TRUE(third.pumpUntil([&] { return third.client.inRoom(); }, 10, {&maker, &joiner, &hider}));
  EXPECT_NE(third.client.roomName(), maker.client.roomName());
  EXPECT_EQ(maker.client.peerCount(), 2u);
}

TEST(Operations, MetricsParseAndMoveWithTrafficHealthAnswersAndSigtermStopsCleanly) {
  ServerProcess server({"--threads", "2", "--log-json"});
  ASSERT_TRUE(server.started()) << server.transcript();
  int status = 0;
  EXPECT_NE(server.get("/health", &status).find("shard 1: servicing"), std::string::npos);
  EXPECT_EQ(status, 200);
  const auto before = parsePrometheus(server.get("/metrics"));
  ASSERT_EQ(before.error, "") << server.get("/metrics");

  Matchmaker a(server.port, "a");
  ASSERT_TRUE(a.pumpUntil([&] { return a.client.inRoom(); }, 10));
  Matchmaker b(server.port, "b");
  ASSERT_TRUE(a.pumpUntil([&] { return inRoomOf(a, 2) && inRoomOf(b, 2); }, 10, {&b}));
  a.client.call(999, "Hello", net::CallTarget::AllViaServer, {net::Value::i32(1)});
  OnlinePeer lost(server.port, "lost");
  ASSERT_TRUE(lost.pumpUntil([&] { return lost.connects == 1; }, 10));
  lost.client.joinRoom("nowhere");  // refused: no such room
  a.pumpUntil([] { return false; }, 0.3, {&b, &lost});

  const auto after = parsePrometheus(server.get("/metrics"));
  ASSERT_EQ(after.error, "");
  const std::string s0 = "{shard=\"0\"}";
  EXPECT_GT(after.value("torvane_messages_in_total" + s0), before.value("torvane_messages_in_total" + s0));
  EXPECT_GT(after.value("torvane_bytes_out_total" + s0), before.value("torvane_bytes_out_total" + s0));
  EXPECT_EQ(after.value("torvane_rooms" + s0), 1);
  EXPECT_EQ(after.value("torvane_refused_total{shard=\"0\",reason=\"room not found\"}"), 1);
  EXPECT_GT(after.value("torvane_service_pass_seconds_count" + s0), 0);
  EXPECT_GT(after.value("process_resident_memory_bytes"), 0);

  server.child->signal(SIGTERM);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(server.child->waitExit(5), 0) << server.transcript();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_TRUE(a.pumpUntil([&] { return !a.disconnects.empty(); }, 5)) << server.transcript();  // told, not left to time out
  const auto line = server.child->waitFor("\"msg\":\"stopped\"", 0);
  ASSERT_TRUE(line) << server.transcript();
  EXPECT_EQ(line->front(), '{');
}

// Two servers on one private Redis.
class SharedServers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::RedisProcess::available()) GTEST_SKIP() << "redis-server is not installed (scripts/setup installs it)";
    ASSERT_TRUE(redis.start()) << redis.transcript();
  }
  std::unique_ptr<ServerProcess> server(const std::string& id) {
    auto s = std::make_unique<ServerProcess>(std::vector<std::string>{
        "--threads", "1", "--redis", redis.url(), "--redis-ttl-ms", std::to_string(kTtlMs), "--server-id", id});
    EXPECT_TRUE(s->started()) << s->transcript();
    return s;
  }
  static constexpr int kTtlMs = 1000;
  static constexpr int kRefreshWaitMs = 600;  // a few of the directory's reads of the other servers
  test_support::RedisProcess redis;
};

TEST_F(SharedServers, ARoomOpenedOnOneIsJoinedThroughTheOtherUntilItsServerIsKilled) {
  auto a = server("a");
  auto b = server("b");
  Matchmaker maker(a->port, "maker");
  ASSERT_TRUE(maker.pumpUntil([&] { return maker.client.inRoom(); }, 10));

  std::this_thread::sleep_for(std::chrono::milliseconds(kRefreshWaitMs));  // b reads the directory
  Matchmaker joiner(b->port, "joiner");
  ASSERT_TRUE(joiner.pumpUntil([&] { return inRoomOf(joiner, 2); }, 10, {&maker}));
  EXPECT_EQ(joiner.client.roomName(), maker.client.roomName());
  EXPECT_EQ(joiner.joins, 1);

  a->child->signal(SIGKILL);
  a->child->waitExit(5);
  // Once a's time to live has run out, b offers nothing of a's: the next
  // peer on b finds no room and makes one there.
  std::this_thread::sleep_for(std::chrono::milliseconds(kTtlMs + 500));
  Matchmaker after(b->port, "after");
  ASSERT_TRUE(after.pumpUntil([&] { return after.client.inRoom(); }, 10));
  EXPECT_NE(after.client.roomName(), maker.client.roomName());
  EXPECT_EQ(after.randomRefusals.size(), 1u);
  EXPECT_TRUE(after.disconnects.empty());
}

TEST_F(SharedServers, RedisStoppedMidRunKeepsTheRoomsAndTheyArePublishedAgainWhenItReturns) {
  auto a = server("a");
  auto b = server("b");
  Matchmaker maker(a->port, "maker");
  ASSERT_TRUE(maker.pumpUntil([&] { return maker.client.inRoom(); }, 10));

  int status = 0;
  EXPECT_NE(a->get("/health", &status).find("directory: redis at 127.0.0.1:" + std::to_string(redis.port()) +
                                           "/0: connected, round trip"),
            std::string::npos);
  EXPECT_EQ(status, 200);
  redis.stop();
  ASSERT_TRUE(a->child->waitFor("directory: redis at 127.0.0.1:" + std::to_string(redis.port()) + "/0 lost", 5))
      << a->transcript();
  // Not ok while the directory is away, saying why; the errors are counted.
  EXPECT_NE(a->get("/health", &status).find("/0: unreachable for"), std::string::npos) << a->get("/health");
  EXPECT_EQ(status, 503);
  const auto away = parsePrometheus(a->get("/metrics"));
  EXPECT_GT(away.value("torvane_directory_errors_total"), 0);
  EXPECT_GT(away.value("torvane_directory_round_trip_seconds_count"), 0);
  // The room goes on being served, and a's own front still fills it.
  Matchmaker local(a->port, "local");
  ASSERT_TRUE(local.pumpUntil([&] { return inRoomOf(local, 2); }, 10, {&maker}));

  ASSERT_TRUE(redis.start()) << redis.transcript();
  ASSERT_TRUE(a->child->waitFor("back; published 1 rooms", 5)) << a->transcript();
  a->get("/health", &status);
  EXPECT_EQ(status, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(kRefreshWaitMs));
  Matchmaker remote(b->port, "remote");
  ASSERT_TRUE(remote.pumpUntil([&] { return inRoomOf(remote, 3); }, 10, {&maker, &local}));
  EXPECT_EQ(remote.client.roomName(), maker.client.roomName());
  EXPECT_TRUE(maker.disconnects.empty());
}

}  // namespace
// ENet walks every slot of a shard's peer table on each pass, so a table is
// sized by the seats behind it; the front, which every client reaches first,
// by all the server's seats. The table never passes --max-connections.
TEST(Shards, APeerTableHoldsTheSeatsBehindItAndAQuarterMore) {
  struct Case {
    size_t threads, index, maxRooms, peersPerRoom, maxConnections, slots;
  };
  const Case cases[] = {
      {1, 0, 100, 12, 4000, 1516},   // 1200 seats, 300 between rooms, 16 spare
      {4, 0, 100, 12, 4000, 1516},   // the front: every seat of the server
      {4, 1, 100, 12, 4000, 391},    // a quarter of the rooms: 300 seats
      {4, 3, 10, 32, 4000, 136},     // rooms round up to 3 a shard: 96 seats
      {1, 0, 10000, 32, 4000, 4000}, // held to --max-connections
  };
  for (const Case& c : cases) {
    ServerSettings s;
    s.threads = c.threads;
    s.maxConnections = c.maxConnections;
    s.limits.maxRooms = c.maxRooms;
    s.limits.maxPeersPerRoom = static_cast<uint8_t>(c.peersPerRoom);
    EXPECT_EQ(peerSlots(s, c.index), c.slots) << c.threads << " shards, shard " << c.index;
  }
}

}  // namespace server::testing
