// State streams at the game's rate, 10 a second, must all arrive on an idle
// link: a unit whose updates go missing jumps on the other peers' screens.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/run_until.h"
#include "enet_server_thread.h"
#include "loopback_room.h"
#include "net/enet_client.h"

namespace server {
namespace {

using net::testing::Recorder;
using Clock = std::chrono::steady_clock;

constexpr int kUpdates = 200;
constexpr double kUpdateInterval = 0.1;

std::vector<int> missingUpdates(const Recorder& seen) {
  std::vector<int> count(kUpdates, 0);
  for (const net::ev::Stream& s : seen.streams) {
    const int k = s.payload.empty() ? -1 : s.payload[0].toInt();
    if (k >= 0 && k < kUpdates) ++count[static_cast<size_t>(k)];
  }
  std::vector<int> missing;
  for (int k = 0; k < kUpdates; ++k)
    if (count[static_cast<size_t>(k)] != 1) missing.push_back(k);
  return missing;
}

TEST(StreamDelivery, EveryUpdateArrivesOverTheLoopback) {
  testing::LoopbackRoom room;
  testing::TestPeer& owner = room.enter("Ana");
  testing::TestPeer& watcher = room.enter("Bob");
  const std::vector<int32_t> view = owner.client.instantiate("Player", {}, {1, 0, 0, 0}, 0, {});
  ASSERT_EQ(view.size(), 1u);
  room.settle();
  constexpr int kFramesPerUpdate = 6;  // 10 a second at 60 frames a second
  for (int k = 0; k < kUpdates; ++k) {
    EXPECT_TRUE(owner.client.sendStream(view[0], {net::Value::i16(static_cast<int16_t>(k))}));
    room.step(kFramesPerUpdate);
  }
  room.settle();
  EXPECT_EQ(missingUpdates(watcher.seen), std::vector<int>{});
}

// A peer of the ENet test: its own room client, taking in traffic once per
// frame. Frames are uneven, with a long one now and then, as a game's are;
// that jitter in when acknowledgements come back is what once made the
// server's ENet host hold back unreliable packets as if the link were
// congested.
struct FramedPeer {
  engine::Log log;
  net::RoomClient client{&log};
  Recorder seen{client};
  double frameSeconds, longFrameSeconds;
  int longEvery;
  int frames = 0;
  double nextUpdate = 0.0;

  FramedPeer(int frameMs, int longEvery, int longFrameMs)
      : frameSeconds(frameMs / 1000.0), longFrameSeconds(longFrameMs / 1000.0), longEvery(longEvery) {}
  void updateIfDue(double now) {
    if (now < nextUpdate) return;
    client.update(now);
    nextUpdate = now + (++frames % longEvery == 0 ? longFrameSeconds : frameSeconds);
  }
};

class EnetPeers {
 public:
  explicit EnetPeers(uint16_t port) : port_(port) {}
  FramedPeer& add(int frameMs, int longEvery, int longFrameMs) {
    peers_.push_back(std::make_unique<FramedPeer>(frameMs, longEvery, longFrameMs));
    peers_.back()->client.connect(std::make_unique<net::EnetClientTransport>("127.0.0.1", port_));
    return *peers_.back();
  }
  double now() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
  void runFor(double seconds) {
    const double end = now() + seconds;
    while (now() < end) tick();
  }
  template <class F>
  bool runUntil(F done, double seconds = 10) {
    return test_support::tickUntil([&] { tick(); }, seconds, done);
  }
  bool all(bool (net::RoomClient::*state)() const) const {
    for (const auto& p : peers_)
      if (!(p->client.*state)()) return false;
    return true;
  }
  void tick() {
    const double t = now();
    for (auto& p : peers_) p->updateIfDue(t);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  uint16_t port_;
  Clock::time_point start_ = Clock::now();
  std::vector<std::unique_ptr<FramedPeer>> peers_;
};

TEST(StreamDelivery, EveryUpdateArrivesOverEnetOnAnIdleLink) {
  testing::EnetServerThread server;
  ASSERT_FALSE(server.failed());
  EnetPeers peers(server.port());
  FramedPeer& owner = peers.add(16, 1000, 16);
  // Frame length, how often a long frame comes, its length (ms).
  const std::vector<std::tuple<int, int, int>> rhythms = {
      {5, 10, 30}, {2, 4, 20}, {16, 20, 50}, {5, 7, 25}, {8, 6, 40}, {3, 15, 60}};
  std::vector<FramedPeer*> watchers;
  for (auto [frameMs, longEvery, longMs] : rhythms) watchers.push_back(&peers.add(frameMs, longEvery, longMs));

  ASSERT_TRUE(peers.runUntil([&] { return peers.all(&net::RoomClient::isConnected); }));
  owner.client.createRoom("streams", {});
  ASSERT_TRUE(peers.runUntil([&] { return owner.client.inRoom(); }));
  for (FramedPeer* w : watchers) w->client.joinRoom("streams");
  ASSERT_TRUE(peers.runUntil([&] { return peers.all(&net::RoomClient::inRoom); }));
  const std::vector<int32_t> view = owner.client.instantiate("Player", {}, {1, 0, 0, 0}, 0, {});
  ASSERT_EQ(view.size(), 1u);
  peers.runFor(0.5);

  double nextSend = peers.now();
  for (int k = 0; k < kUpdates;) {
    if (peers.now() >= nextSend) {
      owner.client.sendStream(view[0], {net::Value::i16(static_cast<int16_t>(k++))});
      nextSend += kUpdateInterval;
    }
    peers.tick();
  }
  peers.runFor(0.5);
  for (size_t i = 0; i < watchers.size(); ++i)
    EXPECT_EQ(missingUpdates(watchers[i]->seen), std::vector<int>{}) << "watcher " << i;
}

}  // namespace
}  // namespace server
