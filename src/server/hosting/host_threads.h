#pragma once
// The threads that step host worlds: each keeps its worlds at the game's
// frame rate in real time, away from every shard's relay thread, so a busy
// host cannot hold up relaying. A thread that falls behind real time for
// more than a second says so in the log, and catches up from then on.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "server/log_printer.h"
#include "server/metrics.h"
#include "server/room_hosts.h"

namespace server {

class HostWorld;

struct HostThreadsSettings {
  size_t threads = 1;
  double emptySeconds = 10.0;  // a room with no player left is closed after this
};

class HostThreads : public RoomHosts {
 public:
  HostThreads(HostThreadsSettings settings, MetricsRegistry& metrics, LogPrinter& printer);
  ~HostThreads() override;

  void host(std::shared_ptr<HostLink> link, uint64_t seed) override;
  void stop() override;
  void kill() override;

  // A quarter of the machine's cores, at least one.
  static size_t defaultThreads();

 private:
  struct Order {
    std::shared_ptr<HostLink> link;
    uint64_t seed;
  };
  struct Lane {
    std::mutex mutex;
    std::vector<Order> orders;
    std::thread thread;
  };
  void run(size_t index);
  void takeOrders(Lane& lane, std::vector<std::unique_ptr<HostWorld>>& worlds, std::vector<double>& memory);
  void stepAll(std::vector<std::unique_ptr<HostWorld>>& worlds, std::vector<double>& memory);

  HostThreadsSettings settings_;
  LogPrinter& printer_;
  std::vector<std::unique_ptr<Lane>> lanes_;
  std::atomic<size_t> nextLane_{0};
  std::atomic<bool> stop_{false};
  std::atomic<bool> killed_{false};
  Gauge& rooms_;
  Gauge& memory_;
  Histogram& frame_;
  Counter& cpu_;
  Counter& behind_;
  std::atomic<long> liveRooms_{0};
  // Worlds of killed threads: silent, never stepped again, let go with this object.
  std::mutex killedMutex_;
  std::vector<std::unique_ptr<HostWorld>> killedWorlds_;
  std::atomic<double> liveMemory_{0.0};
};

}  // namespace server
