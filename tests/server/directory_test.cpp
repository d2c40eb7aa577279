// The room directory: which room a random join is offered, in memory and
// shared through a private Redis, including a Redis that goes away and comes
// back.
#include <gtest/gtest.h>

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

TEST(RedisListing, DamagedEntriesAreSkipped) {
  RoomListing l = listing("r", 4);
  l.order = 9;
  l.server = "s";
  // The room and server names are passed in beside the text, and the decoded listing must still
  // equal the original in every compared field.
  EXPECT_EQ(decodeListing("r", "s", encodeListing(l)), l);
  // A good text reads port, free seats, open, order, host, as in 27015|4|1|9|h. The bad ones have
  // too few fields, a port of 0 or above 65535, negative seats, an open flag other than 0 or 1, or
  // letters in a number.
  for (const char* bad : {"", "27015", "27015|4|1|9", "0|4|1|9|h", "27015|-1|1|9|h", "27015|4|2|9|h",
                          "99999|4|1|9|h", "x|4|1|9|h", "27015|4|1|9x|h"}) {
    EXPECT_FALSE(decodeListing("r", "s", bad)) << bad;
  }
}

TEST(RedisAddress, UrlsAndWhatTheLogShows) {
  auto a = RedisAddress::parse("redis://:secret@cache.local:6380/2");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->host, "cache.local");
  EXPECT_EQ(a->port, 6380);
  EXPECT_EQ(a->password, "secret");
  EXPECT_EQ(a->database, 2);
  // The description is what log lines show, so the password must not appear in it.
  EXPECT_EQ(a->describe().find("secret"), std::string::npos);
  EXPECT_EQ(RedisAddress::parse("redis://127.0.0.1")->port, 6379);
  // Refused are an empty text, another scheme, a missing host, ports outside 1 to 65535, a user
  // name before the password, and a database that is not a number.
  for (const char* bad : {"", "http://h:1", "redis://", "redis://h:0", "redis://h:70000", "redis://user:pw@h",
                          "redis://h:1/x"}) {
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

  // The times are short to keep the tests quick, with the time to live twenty times the refresh.
  // The log callback holds a pointer to the fixture, so a directory must not outlive it; the tests
  // keep theirs as locals.
  std::unique_ptr<RedisDirectory> open(const std::string& id) {
    RedisDirectory::Settings s;
    s.address = *RedisAddress::parse(redis.url());
    s.serverId = id;
    s.ttl = 1000ms;
    s.refresh = 50ms;
    s.retry = 100ms;
    return std::make_unique<RedisDirectory>(s, [this, id](engine::LogLevel, const std::string& text) {
      std::lock_guard lock(mutex);
      lines.push_back(id + ": " + text);
    });
  }
  // Searches every line since the start of the test, from both servers. Callers that mean one
  // server include its prefix, such as "a: ".
  bool logged(const std::string& text) {
    std::lock_guard lock(mutex);
    for (const std::string& l : lines) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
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

}  // namespace
}  // namespace server
