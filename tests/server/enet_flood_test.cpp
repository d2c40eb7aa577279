// torvane-server on a free port of 127.0.0.1 under a flood: large calls
// towards a peer that never acknowledges, then as many as a connection can
// push. The peer that takes in nothing is dropped for its queue, the flooder
// for its rate; a client in another room keeps its round trips short, and the
// server its memory small.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "common/child_process.h"
#include "common/process_memory.h"
#include "common/run_until.h"
#include "raw_enet_peer.h"

namespace server {
namespace {

using testing::RawEnetPeer;
using test_support::Child;
using test_support::keepSanitizerQuarantineSmall;
using test_support::residentKiB;
using Clock = std::chrono::steady_clock;
namespace op = net::op;
namespace ev = net::ev;

constexpr double kMaxRoundTripSeconds = 0.050;
// What the flood may add to the server's resident size once it listens: the
// server carries the game for its hosted matches, so its idle size is the
// program's; the send queue's cap is what keeps the growth small.
constexpr size_t kMaxServerGrowthKiB = 24 * 1024;
constexpr size_t kFloodCallBytes = 8000;
constexpr const char* kSendQueueKiB = "256";

class Flood {
 public:
  explicit Flood(uint16_t port) : victim(port), flooder(port), calm(port) {}

  RawEnetPeer victim, flooder, calm;
  bool victimListens = true;
  std::vector<double> roundTrips;
  size_t pingsSent = 0;
  size_t peakRssKiB = 0;

  double now() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
  template <class F>
  bool runUntil(F done, double seconds) {
    return test_support::tickUntil([&] { tick(); }, seconds, done);
  }
  void tick() {
    if (victimListens) victim.service();
    flooder.service();
    calm.service();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The calm client pings every 20 ms; each pong carries its send time back.
  void pingIfDue() {
    if (now() < nextPing_) return;
    nextPing_ = now() + 0.020;
    calm.send(op::Ping{now()});
    ++pingsSent;
  }
  void collectPongs() {
    for (auto it = calm.events.begin() + static_cast<std::ptrdiff_t>(pongsRead_); it != calm.events.end(); ++it) {
      if (auto* pong = std::get_if<ev::Pong>(&*it); pong && pong->clientTime > 0) roundTrips.push_back(now() - pong->clientTime);
    }
    pongsRead_ = calm.events.size();
  }
  void watch(Child& server) {
    server.readAvailable();
    peakRssKiB = std::max(peakRssKiB, residentKiB(server.pid()));
  }

 private:
  Clock::time_point start_ = Clock::now();
  double nextPing_ = 0.0;
  size_t pongsRead_ = 0;
};

double percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0.0;
  const size_t k = std::min(samples.size() - 1, static_cast<size_t>(p * static_cast<double>(samples.size())));
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(k), samples.end());
  return samples[k];
}

TEST(EnetFlood, APeerThatNeverAcknowledgesIsDroppedAndAnotherRoomKeepsItsRoundTrips) {
  keepSanitizerQuarantineSmall();
  // One shard, so that the calm room shares the flooded room's thread.
  Child server({TORVANE_SERVER_BIN, "--host", "127.0.0.1", "--port", "0", "--http-port", "0", "--threads", "1",
                "--max-send-queue-kib", kSendQueueKiB});
  ASSERT_TRUE(server.started());
  const auto listening = server.waitFor("listening on 127.0.0.1:", 10);
  ASSERT_TRUE(listening) << server.transcript();
  const size_t idleKiB = residentKiB(server.pid());
  Flood f(static_cast<uint16_t>(std::stoi(listening->substr(listening->rfind(':') + 1))));

  ASSERT_TRUE(f.runUntil([&] { return f.victim.connected() && f.flooder.connected() && f.calm.connected(); }, 10));
  for (RawEnetPeer* p : {&f.victim, &f.flooder, &f.calm}) p->send(op::Hello{net::kProtocolVersion, "p"});
  f.victim.send(op::CreateRoom{"flood", {}, {}, {}});
  f.calm.send(op::CreateRoom{"calm", {}, {}, {}});
  ASSERT_TRUE(f.runUntil([&] { return f.victim.last<ev::Joined>() && f.calm.last<ev::Joined>(); }, 10));
  f.flooder.send(op::JoinRoom{"flood", {}});
  ASSERT_TRUE(f.runUntil([&] { return f.flooder.last<ev::Joined>() != nullptr; }, 10));

  // The victim stops taking in; the flooder sends it large calls, within its rate.
  f.victimListens = false;
  const net::Value payload = net::Value::text(std::string(kFloodCallBytes, 'f'));
  double nextCall = f.now();
  const bool victimDropped = f.runUntil(
      [&] {
        f.pingIfDue();
        if (f.now() >= nextCall) {
          f.flooder.send(op::RemoteCall{net::CallTarget::Peer, 1, 999, "Flood", {payload}});
          nextCall += 0.05;  // 160 KB a second
        }
        f.collectPongs();
        f.watch(server);
        return server.waitFor("not taking in what the server sends", 0).has_value();
      },
      10);
  EXPECT_TRUE(victimDropped) << server.transcript();

  // Now as fast as it can: the flooder is over its rate and goes.
  const bool flooderDropped = f.runUntil(
      [&] {
        f.pingIfDue();
        for (int i = 0; i < 20; ++i) f.flooder.send(op::RemoteCall{net::CallTarget::AllViaServer, 0, 999, "Flood", {payload}});
        f.collectPongs();
        f.watch(server);
        const auto* dropped = f.flooder.last<ev::Dropped>();
        return dropped && dropped->reason == net::DropReason::RateLimit;
      },
      10);
  EXPECT_TRUE(flooderDropped) << server.transcript();
  f.runUntil([&] { f.pingIfDue(); f.collectPongs(); f.watch(server); return false; }, 0.5);

  ASSERT_GT(f.roundTrips.size(), f.pingsSent * 9 / 10) << "the calm client's pings went unanswered";
  EXPECT_LT(percentile(f.roundTrips, 0.99), kMaxRoundTripSeconds);
  EXPECT_LT(f.peakRssKiB, idleKiB + kMaxServerGrowthKiB);
  std::printf("calm client: %zu round trips, p50 %.1f ms, p99 %.1f ms, max %.1f ms; server peak RSS %zu KiB\n",
              f.roundTrips.size(), 1e3 * percentile(f.roundTrips, 0.5), 1e3 * percentile(f.roundTrips, 0.99),
              1e3 * percentile(f.roundTrips, 1.0), f.peakRssKiB);
  EXPECT_TRUE(f.calm.last<ev::Dropped>() == nullptr);
  server.signal(SIGTERM);
  EXPECT_EQ(server.waitExit(10), 0) << server.transcript();
}

}  // namespace
}  // namespace server
