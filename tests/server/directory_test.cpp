// The room directory: which room a random join is offered, in memory and
// shared through a private Redis, including a Redis that goes away and comes
// back.
#include <gtest/gtest.h>

#include <hiredis/hiredis.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "common/redis_process.h"
#include "server/redis_directory.h"

namespace server {
namespace {

using namespace std::chrono_literals;

RoomListing listing(const std::string& room, int freeSeats, bool open = true, uint16_t port = 27015) {
  RoomListing l;
  l.room = room;
  l.host = "127.0.0.1";
  l.port = port;
  l.freeSeats = freeSeats;
  l.open = open;
  return l;
}

// The condition is tested before the deadline, so it runs at least once and gets one more try
// after the last sleep. It is called repeatedly and must be harmless to repeat.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds within = 5000ms) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(MemoryDirectory, RandomJoinGetsTheOldestRoomWithAFreeSeat) {
  MemoryDirectory d;
  EXPECT_FALSE(d.findOpen());
  d.publish(listing("full", 0));
  d.publish(listing("closed", 5, false));
  d.publish(listing("older", 3));
  d.publish(listing("newer", 11));
  // "full" has no seat and "closed" is not open despite its 5 seats. Of the two left, age decides
  // and not room: "older" wins with 3 free seats against 11.
  EXPECT_EQ(d.findOpen()->room, "older");

  d.publish(listing("older", 0));  // filled up: keeps its age, no longer offered
  EXPECT_EQ(d.findOpen()->room, "newer");
  d.publish(listing("older", 1));  // a seat again: offered first again
  EXPECT_EQ(d.findOpen()->room, "older");
  d.withdraw("older");
  EXPECT_EQ(d.findOpen()->room, "newer");
  EXPECT_FALSE(d.find("older"));
  EXPECT_EQ(d.find("closed")->freeSeats, 5);  // a join by name still finds a room random join skips
}

TEST(RedisListing, DamagedOrOversizedEntriesAreSkipped) {
  RoomListing l = listing("r", 4);
  l.order = 9;
  l.server = "s";
  EXPECT_EQ(decodeListing("r", "s", encodeListing(l)), l);
  EXPECT_TRUE(decodeListing("r", "s", "27015|4|1|9|"));  // no host: where the client reached us
  const std::string hugeHost = "27015|4|1|9|" + std::string(20 * 1024, 'h');
  for (const std::string& bad : {std::string(), std::string("27015"), std::string("27015|4|1|9"),
                                 std::string("0|4|1|9|h"), std::string("27015|-1|1|9|h"), std::string("27015|4|2|9|h"),
                                 std::string("99999|4|1|9|h"), std::string("x|4|1|9|h"), std::string("27015|4|1|9x|h"),
                                 std::string("27015|256|1|9|h"), std::string("27015|4|1|9|a b"),
                                 std::string("27015|4|1|9|h\n"), std::string("27015|4|1|9|h|x"), hugeHost}) {
    EXPECT_FALSE(decodeListing("r", "s", bad)) << bad.substr(0, 40);
  }
  EXPECT_FALSE(decodeListing(std::string(65, 'r'), "s", encodeListing(l))) << "a room name no client can send";
  EXPECT_FALSE(decodeListing("", "s", encodeListing(l)));
}

TEST(RedisListing, AHeartbeatNamesTheServersAddresses) {
  const ServerAddresses a{"10.0.0.5", {27015, 27016, 27017}};
  EXPECT_EQ(decodeAddresses(encodeAddresses(a)), a);
  EXPECT_EQ(decodeAddresses("|4000")->host, "");
  RoomListing l = listing("r", 4, true, 27016);
  l.host = "10.0.0.5";
  EXPECT_TRUE(a.holds(l));
  l.port = 27018;
  EXPECT_FALSE(a.holds(l)) << "a port the server did not publish";
  l.port = 27016;
  l.host = "10.0.0.6";
  EXPECT_FALSE(a.holds(l)) << "another host";
  for (const char* bad : {"", "alive", "h|", "h|0", "h|1,,2", "h|70000", "h h|1", "h|1,x"}) {
    EXPECT_FALSE(decodeAddresses(bad)) << bad;
  }
}

TEST(RedisAddress, UrlsAndWhatTheLogShows) {
  auto a = RedisAddress::parse("redis://:secret@cache.local:6380/2");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->host, "cache.local");
  EXPECT_EQ(a->port, 6380);
  EXPECT_EQ(a->password, "secret");
  EXPECT_EQ(a->database, 2);
  EXPECT_EQ(a->describe().find("secret"), std::string::npos);
  EXPECT_EQ(RedisAddress::parse("redis://127.0.0.1")->port, 6379);
  auto acl = RedisAddress::parse("redis://torvane:p%40ss%3Aword@10.0.0.9:6390");
  ASSERT_TRUE(acl);
  EXPECT_EQ(acl->user, "torvane");
  EXPECT_EQ(acl->password, "p@ss:word");
  EXPECT_EQ(acl->describe(), "torvane@10.0.0.9:6390/0");
  for (const char* bad : {"", "http://h:1", "redis://", "redis://h:0", "redis://h:70000", "redis://user@h",
                          "redis://user:@h", "redis://u:p%4@h", "redis://u:p%zz@h", "redis://h:1/x"}) {
    EXPECT_FALSE(RedisAddress::parse(bad)) << bad;
  }
}

// Two servers' directories on one private Redis, with their log lines kept.
class SharedDirectory : public ::testing::Test {
 protected:
  // Both the skip and a failed assertion here keep the test body from running, so the tests can
  // rely on a running Redis.
  void SetUp() override {
    if (!test_support::RedisProcess::available()) GTEST_SKIP() << "redis-server is not installed (scripts/setup installs it)";
    ASSERT_TRUE(redis.start()) << redis.transcript();
  }

  // A server's directory whose shards listen on 127.0.0.1 at `ports`.
  std::unique_ptr<RedisDirectory> open(const std::string& id, std::vector<uint16_t> ports = {27015, 4000, 5000},
                                       std::string url = {}, size_t maxRooms = 10000) {
    RedisDirectory::Settings s;
    s.address = *RedisAddress::parse(url.empty() ? redis.url() : url);
    s.serverId = id;
    s.ttl = 1000ms;
    s.refresh = 50ms;
    s.retry = 100ms;
    s.maxRoomsPerServer = maxRooms;
    auto d = std::make_unique<RedisDirectory>(s, [this, id](engine::LogLevel, const std::string& text) {
      std::lock_guard lock(mutex);
      lines.push_back(id + ": " + text);
    });
    d->announce("127.0.0.1", std::move(ports));
    return d;
  }
  bool logged(const std::string& text) {
    std::lock_guard lock(mutex);
    for (const std::string& l : lines) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Writes straight into Redis, as anyone who can reach it could.
  void write(const std::vector<std::string>& args) {
    redisContext* c = redisConnect("127.0.0.1", redis.port());
    ASSERT_TRUE(c && !c->err);
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const std::string& a : args) {
      argv.push_back(a.data());
      lengths.push_back(a.size());
    }
    auto* reply = static_cast<redisReply*>(redisCommandArgv(c, static_cast<int>(args.size()), argv.data(),
                                                            lengths.data()));
    EXPECT_TRUE(reply && reply->type != REDIS_REPLY_ERROR) << args[0];
    if (reply) freeReplyObject(reply);
    redisFree(c);
  }

  test_support::RedisProcess redis;
  std::mutex mutex;
  std::vector<std::string> lines;
};

TEST_F(SharedDirectory, ARoomOpenedOnOneServerIsOfferedByTheOtherUntilItFills) {
  auto a = open("a");
  auto b = open("b");
  // The port differs from the helper's default, so seeing 4000 on the other side shows that it
  // travelled through Redis.
  a->publish(listing("on-a", 11, true, 4000));
  ASSERT_TRUE(eventually([&] { return b->findOpen().has_value(); }));
  const RoomListing seen = *b->findOpen();
  EXPECT_EQ(seen.room, "on-a");
  EXPECT_EQ(seen.server, "a");
  EXPECT_EQ(seen.port, 4000);

  b->publish(listing("on-b", 11, true, 5000));
  EXPECT_EQ(b->findOpen()->room, "on-b");  // its own rooms first
  a->publish(listing("on-a", 0, true, 4000));
  // With its own room full, a falls back to the room it learned of from b.
  EXPECT_TRUE(eventually([&] { return a->findOpen() && a->findOpen()->room == "on-b"; }));
  a->withdraw("on-a");
  EXPECT_TRUE(eventually([&] { return !b->find("on-a"); }));
}

TEST_F(SharedDirectory, AServerThatStopsBeatingLeavesWithinItsTimeToLive) {
  // Declared outside the block so that b is still there to watch after a is destroyed.
  auto b = open("b");
  {
    auto a = open("a");
    a->publish(listing("on-a", 5));
    ASSERT_TRUE(eventually([&] { return b->find("on-a").has_value(); }));
  }  // a clean stop removes its keys at once
  // The limit is half the 1000 ms time to live, so keys that were merely left to expire would
  // still be there and fail this.
  EXPECT_TRUE(eventually([&] { return !b->find("on-a"); }, 500ms));
}

TEST_F(SharedDirectory, RedisLostMidRunKeepsTheRoomsAndPublishesThemAgainWhenBack) {
  auto a = open("a");
  auto b = open("b");
  a->publish(listing("before", 3));
  ASSERT_TRUE(eventually([&] { return b->find("before").has_value(); }));

  redis.stop();
  ASSERT_TRUE(eventually([&] { return logged("a: directory: redis at 127.0.0.1:" + std::to_string(redis.port()) +
                                             "/0 lost"); }));
  EXPECT_FALSE(a->connected());
  a->publish(listing("during", 7));  // opened while Redis is away
  // No waiting here: a answers from what it holds itself while Redis is away. "before" is still
  // offered first, being older, though "during" has more seats.
  EXPECT_EQ(a->findOpen()->room, "before");
  EXPECT_TRUE(a->find("during"));

  ASSERT_TRUE(redis.start()) << redis.transcript();  // empty: everything must be written again
  // The two rooms are "before" and "during". Since b has published none, the count can only come
  // from a.
  EXPECT_TRUE(eventually([&] { return logged("a: directory: redis at") && logged("back; published 2 rooms"); }));
  // "during" was opened while Redis was away, so b can learn of it only from what a writes after
  // the return.
  EXPECT_TRUE(eventually([&] { return b->find("before") && b->find("during"); }));
}

// Listings nobody may be sent to, each older than the genuine room so that a
// random join would take it first if it counted.
TEST_F(SharedDirectory, JunkListingsAreNeverOffered) {
  auto a = open("a", {4000});
  auto b = open("b", {5000});
  a->publish(listing("genuine", 5, true, 4000));
  ASSERT_TRUE(eventually([&] { return b->find("genuine").has_value(); }));

  struct Junk {
    std::string server, room, entry;
    bool heartbeat;  // a heartbeat key for its server, naming 127.0.0.1:4100
  };
  const Junk junk[] = {
      {"ghost", "no-heartbeat", "4100|11|1|0|127.0.0.1", false},  // a made-up server that never beats
      {"liar", "dead-port", "4999|11|1|0|127.0.0.1", true},        // a port its server did not publish
      {"liar", "other-host", "4100|11|1|0|203.0.113.7", true},     // a host its server did not publish
      {"liar", "huge-host", "4100|11|1|0|" + std::string(20 * 1024, 'x'), true},
      {"a", "planted", "4999|11|1|0|127.0.0.1", false},  // slipped into a real server's rooms
  };
  for (const Junk& j : junk) {
    if (j.heartbeat) write({"SET", "torvane:server:" + j.server, "127.0.0.1|4100", "PX", "60000"});
    write({"HSET", "torvane:rooms:" + j.server, j.room, j.entry});
  }
  EXPECT_TRUE(eventually([&] { return logged("b: directory: left out room huge-host of server liar"); }));
  std::this_thread::sleep_for(200ms);  // several reads of the directory
  for (const Junk& j : junk) EXPECT_FALSE(b->find(j.room)) << j.room;
  ASSERT_TRUE(b->findOpen());
  EXPECT_EQ(b->findOpen()->room, "genuine");
  EXPECT_TRUE(logged("b: directory: left out room dead-port of server liar: at 127.0.0.1:4999, not an address"));
  EXPECT_TRUE(logged("b: directory: left out room planted of server a"));
  EXPECT_FALSE(logged("b: directory: left out room no-heartbeat")) << "a server that does not beat is not even read";
}

TEST_F(SharedDirectory, AServerListingMoreRoomsThanAServerHoldsIsSkippedWhole) {
  auto b = open("b", {5000}, {}, /*maxRooms=*/10);
  write({"SET", "torvane:server:crowd", "127.0.0.1|4100", "PX", "60000"});
  std::vector<std::string> hset = {"HSET", "torvane:rooms:crowd"};
  for (int i = 0; i < 11; ++i) hset.insert(hset.end(), {"r" + std::to_string(i), "4100|11|1|0|127.0.0.1"});
  write(hset);
  EXPECT_TRUE(eventually([&] { return logged("b: directory: left out server crowd: it lists 11 rooms, more than 10"); }));
  EXPECT_FALSE(b->findOpen());
}

TEST_F(SharedDirectory, HealthSaysWhyWhileRedisIsAway) {
  auto a = open("a");
  ASSERT_TRUE(eventually([&] { return a->status().healthy; }));
  EXPECT_NE(a->status().text.find("connected, round trip"), std::string::npos) << a->status().text;
  redis.stop();
  ASSERT_TRUE(eventually([&] { return !a->status().healthy; }));
  ASSERT_TRUE(eventually([&] { return a->status().text.find("Connection refused") != std::string::npos; }))
      << a->status().text;
  EXPECT_NE(a->status().text.find("directory: redis at 127.0.0.1:" + std::to_string(redis.port()) + "/0: unreachable"),
            std::string::npos)
      << a->status().text;
}

// A Redis that only servers may write: an ACL user of their own, the default user off.
class GuardedDirectory : public SharedDirectory {
 protected:
  void SetUp() override {
    if (!test_support::RedisProcess::available()) GTEST_SKIP() << "redis-server is not installed (scripts/setup installs it)";
    ASSERT_TRUE(redis.start({"--user", "torvane", "on", ">s3cret-pass", "~torvane:*", "+@all", "--user", "default", "off"}))
        << redis.transcript();
  }
  std::string urlWith(const std::string& password) {
    return "redis://torvane:" + password + "@127.0.0.1:" + std::to_string(redis.port());
  }
};

TEST_F(GuardedDirectory, ServersWithThePasswordShareRoomsOthersAreToldWhyAndNothingLogsThePassword) {
  auto a = open("a", {4000}, urlWith("s3cret-pass"));
  auto b = open("b", {5000}, urlWith("s3cret-pass"));
  a->publish(listing("on-a", 5, true, 4000));
  EXPECT_TRUE(eventually([&] { return b->find("on-a").has_value(); }));

  auto wrong = open("c", {6000}, urlWith("guessed-pass"));
  ASSERT_TRUE(eventually([&] { return wrong->status().text.find("AUTH refused") != std::string::npos; }))
      << wrong->status().text;
  EXPECT_FALSE(wrong->status().healthy);
  EXPECT_FALSE(wrong->find("on-a"));
  std::lock_guard lock(mutex);
  for (const std::string& l : lines) {
    EXPECT_EQ(l.find("s3cret-pass"), std::string::npos) << l;
    EXPECT_EQ(l.find("guessed-pass"), std::string::npos) << l;
  }
}

}  // namespace
}  // namespace server
