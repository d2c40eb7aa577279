#pragma once
// One shard: its own ENet host on its own port, its own room logic and log,
// serviced by a thread of its own. Nothing on the relay path is shared with
// another shard; a shard touches shared state only when a room opens, fills,
// empties or goes (the directory) and once per pass (health, metrics).

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "engine/log.h"
#include "net/server/server_core.h"
#include "server/enet_server.h"
#include "server/front_door.h"
#include "server/host_relay.h"
#include "server/log_printer.h"
#include "server/metrics.h"
#include "server/room_directory.h"
#include "server/room_hosts.h"
#include "server/service_health.h"
#include "server/shard_meter.h"

namespace server {

struct ShardSettings {
  size_t index = 0;
  std::string host = "0.0.0.0";
  uint16_t port = 0;
  size_t peerSlots = 4000;  // the size of its ENet peer table (see peerSlots in server_program.h)
  Limits limits;
  uint32_t tickMs = EnetServer::kDefaultTickMs;
  uint32_t sendWindowMs = EnetServer::kDefaultSendWindowMs;
  uint64_t seed = 1;
  std::string serverId;
  std::string publicHost;  // what the directory tells clients; empty: the host they reached us at
  bool front = false;      // answers matchmaking for every shard
};

// What every shard of a process shares.
struct ShardShared {
  RoomDirectory& directory;
  ShardMap& shards;
  MetricsRegistry& metrics;
  ServiceHealth& health;
  LogPrinter& printer;
  std::shared_ptr<AddressQuota> addressQuota;  // the per-address cap, held for the whole process
  RoomHosts* hosts = nullptr;  // with hosting on: who makes the rooms players are placed in
};

class Shard : private RoomWatcher {
 public:
  Shard(ShardSettings settings, ShardShared shared);
  ~Shard() override;
  Shard(const Shard&) = delete;
  Shard& operator=(const Shard&) = delete;

  // Binds the port; false (after logging why) when it cannot.
  bool bind();
  uint16_t port() const { return enet_.port(); }
  void start();
  // Asks the thread to stop: it tells its peers goodbye (waiting at most
  // `goodbyeMs`) and ends; join() waits for that.
  void stop(uint32_t goodbyeMs);
  void join();

 private:
  void run();
  void roomChanged(const Room& room) override;
  void roomRemoved(const std::string& name) override;
  void askForHost();

  ShardSettings settings_;
  ShardShared shared_;
  engine::Log log_;
  ServerCore core_;
  std::unique_ptr<FrontDoor> front_;
  HostRelay relay_;
  ShardMeter meter_;
  EnetServer enet_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<uint32_t> goodbyeMs_{500};
  uint64_t hostSeed_ = 0;
};

}  // namespace server
