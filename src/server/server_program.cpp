#include "server/server_program.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "server/log_printer.h"
#include "server/metrics.h"
#include "server/config_service.h"
#include "server/ops_routes.h"
#include "server/process_metrics.h"
#include "server/redis_directory.h"
#include "server/room_directory.h"
#include "server/service_health.h"
#include "server/shard.h"

namespace server {

namespace {

// Unique enough among the servers sharing one directory: host, process and a random draw.
std::string defaultServerId(uint64_t seed) {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return std::string(name) + "-" + std::to_string(getpid()) + "-" + std::to_string(seed % 100000);
}

std::unique_ptr<RoomDirectory> makeDirectory(const ServerSettings& s, const std::string& serverId,
                                             LogPrinter& printer) {
  if (s.redisUrl.empty()) return std::make_unique<MemoryDirectory>();
  RedisDirectory::Settings r;
  r.address = *RedisAddress::parse(s.redisUrl);
  r.serverId = serverId;
  r.ttl = std::chrono::milliseconds(s.redisTtlMs);
  return std::make_unique<RedisDirectory>(r, [&printer](engine::LogLevel level, const std::string& text) {
    printer.write(level, text, -1);
  });
}

// Each process draws its own seed, so two servers sharing a directory do not
// make up the same room names.
uint64_t processSeed() { return (static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}(); }

// Every shard bound to its port, the front first; none if one cannot bind.
std::vector<std::unique_ptr<Shard>> bindShards(const ServerSettings& s, uint64_t seed, const std::string& serverId,
                                               const ShardShared& shared) {
  std::vector<std::unique_ptr<Shard>> shards;
  for (size_t i = 0; i < s.threads; ++i) {
    ShardSettings one;
    one.index = i;
    one.host = s.host;
    // With --port 0 every shard takes any free port; the front tells clients where.
    one.port = s.port == 0 ? 0 : static_cast<uint16_t>(s.port + i);
    one.maxConnections = s.maxConnections;
    one.limits = shardLimits(s.limits, s.threads);
    one.tickMs = s.tickMs;
    one.seed = seed + i;
    one.serverId = serverId;
    one.publicHost = s.publicHost.empty() && s.host != "0.0.0.0" ? s.host : s.publicHost;
    one.front = i == 0;
    shards.push_back(std::make_unique<Shard>(one, shared));
    if (!shards.back()->bind()) return {};
  }
  return shards;
}

}  // namespace

Limits shardLimits(const Limits& server, size_t shards) {
  Limits l = server;
  auto share = [shards](size_t total) { return std::max<size_t>(1, (total + shards - 1) / shards); };
  l.maxRooms = share(server.maxRooms);
  l.roomStateBudgetBytes = share(server.roomStateBudgetBytes);
  return l;
}

int runServer(const ServerSettings& s, const std::atomic<bool>& stop) {
  LogPrinter printer(s.logJson ? LogPrinter::Format::Json : LogPrinter::Format::Text);
  if (!s.redisUrl.empty() && !RedisAddress::parse(s.redisUrl)) {
    printer.write(engine::LogLevel::Error, "--redis wants redis://[:password@]host[:port][/db]", -1);
    return 1;
  }
  const uint64_t seed = processSeed();
  const std::string serverId = s.serverId.empty() ? defaultServerId(seed) : s.serverId;
  MetricsRegistry metrics;
  addProcessMetrics(metrics);
  ServiceHealth health(s.threads);
  ShardMap shardMap(s.threads);
  std::unique_ptr<RoomDirectory> directory = makeDirectory(s, serverId, printer);
  const ShardShared shared{*directory, shardMap, metrics, health, printer};

  // The HTTP port is the remote configuration's, shared with health and metrics;
  // a configuration that is refused stops the server before it serves anything.
  engine::Log configLog;
  ConfigService config(configLog);
  addOperationsRoutes(config.http().routes(), metrics, health);
  if (s.httpPort >= 0) {
    const bool ok = config.start(s.host, s.httpPort, s.configFile);
    printer.drain(configLog, -1);
    if (!ok) return 1;
    printer.write(engine::LogLevel::Info,
                  "http: /health and /metrics on " + s.host + ":" + std::to_string(config.port()), -1);
  }

  std::vector<std::unique_ptr<Shard>> shards = bindShards(s, seed, serverId, shared);
  if (shards.empty()) return 1;
  for (auto& shard : shards) shard->start();
  printer.write(engine::LogLevel::Info, "serving with " + std::to_string(s.threads) + " shards as " + serverId, -1);

  while (!stop.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (s.httpPort >= 0) config.poll();
    printer.drain(configLog, -1);
  }

  // Stop accepting, tell every peer, and be gone well within two seconds.
  printer.write(engine::LogLevel::Info, "shutting down", -1);
  health.stopping();
  for (auto& shard : shards) shard->stop(kGoodbyeMs);
  for (auto& shard : shards) shard->join();
  shards.clear();
  directory.reset();  // a shared directory forgets our rooms at once
  config.http().stop();
  printer.drain(configLog, -1);
  printer.write(engine::LogLevel::Info, "stopped", -1);
  return 0;
}

}  // namespace server
