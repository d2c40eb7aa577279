// Hosted rooms on one host thread: for 1, 2, 4, ... rooms, each a host world
// whose match runs with every seat a bot (a hosted room waiting for players,
// or between them), stepped at the game's frame rate in real time against a
// room server core in this process on a relay thread of its own. Per count:
// the time of one frame of all the thread's worlds (p50 / p99 / max), whether
// the thread keeps real time (p99 under one frame, 16.7 ms), and the heap and
// resident memory each room adds (world and room state together). Stops at
// the first count that falls behind.
//
//   bench_host_rooms [seconds per count] [most rooms]
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "engine/time.h"
#include "net/server/server_core.h"
#include "server/host_relay.h"
#include "server/hosting/host_world.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = engine::Time::kFixedFrame;
constexpr double kWarmUpSeconds = 5;  // the rooms made, the bots in and fighting

double heapBytes() { return static_cast<double>(mallinfo2().uordblks); }

double residentBytes() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return static_cast<double>(resident) * 4096.0;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

// The room server's side: its core behind the relay, serviced every
// millisecond on its own thread, as a shard's thread would.
class Relay {
 public:
  Relay() : core_(log_), relay_(core_, core_) {
    log_.setCapacity(100);
    core_.setHosting([] {});  // the bench makes its worlds itself
    thread_ = std::thread([this] { run(); });
  }
  ~Relay() {
    stop_ = true;
    thread_.join();
  }
  void attach(std::shared_ptr<server::HostLink> link) { relay_.attach(std::move(link)); }
  size_t rooms() const { return rooms_.load(); }

 private:
  void run() {
    const auto start = Clock::now();
    std::vector<net::Outgoing> out;
    while (!stop_) {
      relay_.tick(std::chrono::duration<double>(Clock::now() - start).count());
      out.clear();
      relay_.takeOutgoing(out);  // only host worlds are connected: nothing goes anywhere else
      rooms_ = core_.hostedRoomCount();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  engine::Log log_;
  server::ServerCore core_;
  server::HostRelay relay_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> rooms_{0};
  std::thread thread_;
};

struct Figures {
  size_t rooms = 0, made = 0;
  double p50 = 0, p99 = 0, max = 0;
  double heapPerRoom = 0, residentPerRoom = 0;
};

Figures measure(size_t count, double seconds) {
  Figures f;
  f.rooms = count;
  const double heap0 = heapBytes(), resident0 = residentBytes();
  auto relay = std::make_unique<Relay>();
  std::vector<std::unique_ptr<server::HostWorld>> worlds;
  for (size_t i = 0; i < count; ++i) {
    auto link = std::make_shared<server::HostLink>();
    relay->attach(link);
    worlds.push_back(std::make_unique<server::HostWorld>(1000 + i, link, 10.0));
  }
  const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrame));
  std::vector<double> frames;
  auto due = Clock::now();
  const size_t warmUp = static_cast<size_t>(kWarmUpSeconds / kFrame), total = warmUp + static_cast<size_t>(seconds / kFrame);
  for (size_t n = 0; n < total; ++n) {
    const auto start = Clock::now();
    for (auto& w : worlds) w->step(kFrame);
    if (n >= warmUp) frames.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    if (n + 1 == warmUp) {
      f.heapPerRoom = (heapBytes() - heap0) / static_cast<double>(count);
      f.residentPerRoom = (residentBytes() - resident0) / static_cast<double>(count);
    }
    due += frame;
    std::this_thread::sleep_until(due);
  }
  f.made = relay->rooms();
  f.p50 = percentile(frames, 0.5);
  f.p99 = percentile(frames, 0.99);
  f.max = percentile(frames, 1.0);
  worlds.clear();
  relay.reset();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
  const size_t most = argc > 2 ? static_cast<size_t>(std::atoi(argv[2])) : 64;
  std::printf("one host thread, %.0f s per count after %.0f s of warm-up; a frame is %.1f ms\n", seconds,
              kWarmUpSeconds, kFrame * 1000);
  std::printf("%6s %6s %9s %9s %9s %10s %14s %14s\n", "rooms", "made", "p50 ms", "p99 ms", "max ms", "real time",
              "heap/room MB", "RSS/room MB");
  size_t kept = 0;
  for (size_t count = 1; count <= most; count = count < 4 ? count + 1 : count + count / 2) {
    const Figures f = measure(count, seconds);
    const bool realTime = f.p99 < kFrame;
    std::printf("%6zu %6zu %9.2f %9.2f %9.2f %10s %14.2f %14.2f\n", f.rooms, f.made, f.p50 * 1000, f.p99 * 1000,
                f.max * 1000, realTime ? "kept" : "behind", f.heapPerRoom / 1e6, f.residentPerRoom / 1e6);
    std::fflush(stdout);
    if (!realTime) break;
    kept = count;
  }
  std::printf("rooms one host thread keeps at real time (frame p99 under %.1f ms): %zu\n", kFrame * 1000, kept);
  return 0;
}
