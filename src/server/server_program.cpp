/*
 * Brings the whole server up, keeps it running until asked to stop, and takes it down in order.
 * `runServer` makes the directory and the optional match hosts, opens the HTTP ports, binds every
 * shard and only then starts them. Its main thread then polls the configuration and drains its log
 * while the shards serve. The helpers before it turn the settings into the directory, the metrics
 * and each shard's share of the limits. Much is handed on by reference or raw pointer, so the
 * order of creation and shutdown matters.
 */
#include "server/server_program.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "server/config_service.h"
#include "server/http_listener.h"
#include "server/log_printer.h"
#include "server/metrics.h"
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
  // The last byte is left out of the size and stays zero, so the name is terminated even when it
  // is cut short.
  gethostname(name, sizeof name - 1);
  return std::string(name) + "-" + std::to_string(getpid()) + "-" + std::to_string(seed % 100000);
}

std::unique_ptr<RoomDirectory> makeDirectory(const ServerSettings& s, const std::string& serverId,
                                             LogPrinter& printer, MetricsRegistry& metrics) {
  if (s.redisUrl.empty()) return std::make_unique<MemoryDirectory>();
  RedisDirectory::Settings r;
  // Dereferenced without a check: `runServer` has already turned down a URL that does not parse.
  r.address = *RedisAddress::parse(s.redisUrl);
  r.serverId = serverId;
  r.ttl = std::chrono::milliseconds(s.redisTtlMs);
  // The whole server's limit, not one shard's, because the rooms of all shards go into one hash.
  r.maxRoomsPerServer = s.limits.maxRooms;
  // The log callback holds `printer` by reference, so the printer must outlive the directory and
  // its worker thread.
  return std::make_unique<RedisDirectory>(
      r, [&printer](engine::LogLevel level, const std::string& text) { printer.write(level, text, -1); }, &metrics);
}

// What a port turned away, as counters that follow its tally.
void addHttpMetrics(MetricsRegistry& metrics, const HttpListener& port, const std::string& name) {
  const MetricLabels labels = {{"port", name}};
  Gauge& open = metrics.gauge("torvane_http_connections", "Connections the HTTP port holds", labels);
  auto turnedAway = [&](const char* reason) {
    MetricLabels l = labels;
    l.emplace_back("reason", reason);
    return &metrics.counter("torvane_http_turned_away_total", "HTTP connections closed by a limit", l);
  };
  struct Row {
    Counter* counter;
    const std::atomic<uint64_t>* tally;
  };
  const HttpListener::Tally& t = port.tally();
  const std::vector<Row> rows = {{turnedAway("address over its cap"), &t.refusedForAddress},
                                 {turnedAway("pushed out"), &t.pushedOut},
                                 {turnedAway("too slow"), &t.timedOut},
                                 {turnedAway("too large"), &t.tooLarge},
                                 {turnedAway("malformed"), &t.malformed}};
  // The collector keeps references to the port's tally and to the gauge, so it must not run once
  // the listener is gone.
  metrics.addCollector([&open, &t, rows] {
    open.set(static_cast<double>(t.open.load()));
    // The tally is a running total but the counter takes increments, so the difference is added: a
    // tally of 12 over a counter at 9 adds 3.
    for (const Row& r : rows) r.counter->add(static_cast<double>(r.tally->load()) - r.counter->value());
  });
}

// Where every shard listens, for the directory to publish with its heartbeat.
void announceShards(RoomDirectory& directory, const ServerSettings& s, const ShardMap& shards) {
  auto* shared = dynamic_cast<RedisDirectory*>(&directory);
  if (!shared) return;
  std::vector<uint16_t> ports;
  for (size_t i = 0; i < shards.count(); ++i) ports.push_back(shards.port(i));
  // A wildcard bind address is no use to clients, so the host stays empty then. `bindShards` gives
  // the shards their `publicHost` by the same rule; the two must agree, since other servers take
  // only listings at announced addresses.
  shared->announce(s.publicHost.empty() && s.host != "0.0.0.0" ? s.host : s.publicHost, ports);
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
    one.peerSlots = peerSlots(s, i);
    one.limits = shardLimits(s.limits, s.threads);
    one.tickMs = s.tickMs;
    one.sendWindowMs = s.sendWindowMs;
    // A different seed for each shard, so that shards of one process do not draw alike.
    one.seed = seed + i;
    one.serverId = serverId;
    one.publicHost = s.publicHost.empty() && s.host != "0.0.0.0" ? s.host : s.publicHost;
    one.front = i == 0;
    shards.push_back(std::make_unique<Shard>(one, shared));
    if (!shards.back()->bind()) return {};
  }
  return shards;
}

bool startMetricsPort(const ServerSettings& s, HttpListener& port, LogPrinter& printer) {
  const std::string where = s.metricsHost + ":" + std::to_string(s.metricsPort);
  if (std::string why; !port.start(s.metricsHost, s.metricsPort, why)) {
    printer.write(engine::LogLevel::Error, "http: cannot listen on " + where + ": " + why, -1);
    return false;
  }
  printer.write(engine::LogLevel::Info, "http: /metrics on " + s.metricsHost + ":" + std::to_string(port.port()), -1);
  return true;
}

}  // namespace

// With 100 rooms of 8 peers on 4 shards, the front gets 800 + 200 + 16 = 1016 slots and each other
// shard, with 25 rooms, 200 + 50 + 16 = 266, if `maxConnections` allows as many.
size_t peerSlots(const ServerSettings& s, size_t index) {
  const size_t rooms = index == 0 ? s.limits.maxRooms : shardLimits(s.limits, s.threads).maxRooms;
  const size_t seats = rooms * s.limits.maxPeersPerRoom;
  return std::min(s.maxConnections, seats + seats / 4 + 16);
}

Limits shardLimits(const Limits& server, size_t shards) {
  Limits l = server;
  // Rounds up, and gives at least 1: 10 rooms over 4 shards makes 3 each, so the shares can add up
  // to more than the total. `shards` must not be zero.
  auto share = [shards](size_t total) { return std::max<size_t>(1, (total + shards - 1) / shards); };
  l.maxRooms = share(server.maxRooms);
  l.roomStateBudgetBytes = share(server.roomStateBudgetBytes);
  return l;
}

// Returns 1 when the Redis URL, the configuration, an HTTP port or a shard's port fails at
// startup, and 0 after a stop that was asked for. It blocks the calling thread throughout.
int runServer(const ServerSettings& s, const std::atomic<bool>& stop) {
  LogPrinter printer(s.logJson ? LogPrinter::Format::Json : LogPrinter::Format::Text);
  if (!s.redisUrl.empty() && !RedisAddress::parse(s.redisUrl)) {
    printer.write(engine::LogLevel::Error, "--redis wants redis://[[user]:password@]host[:port][/db]", -1);
    return 1;
  }
  const uint64_t seed = processSeed();
  const std::string serverId = s.serverId.empty() ? defaultServerId(seed) : s.serverId;
  MetricsRegistry metrics;
  addProcessMetrics(metrics);
  ServiceHealth health(s.threads);
  ShardMap shardMap(s.threads);
  std::unique_ptr<RoomDirectory> directory = makeDirectory(s, serverId, printer, metrics);
  // The check holds a raw pointer to the directory, which is why the HTTP port must stop before
  // the directory is reset.
  if (auto* redis = dynamic_cast<RedisDirectory*>(directory.get())) health.addCheck([redis] { return redis->status(); });
  std::unique_ptr<RoomHosts> hosts;
  // Without hosting, `hosts` stays null, and so does the pointer the shards are given.
  if (s.hostMatches && s.makeHosts) {
    hosts = s.makeHosts(s.hostThreads, s.hostEmptySeconds, metrics, printer);
    printer.write(engine::LogLevel::Info, "hosting matches on " + std::to_string(s.hostThreads) +
                                              (s.hostThreads == 1 ? " thread" : " threads"), -1);
  }
  const ShardShared shared{*directory, shardMap, metrics, health, printer,
                           std::make_shared<AddressQuota>(s.limits.maxConnectionsPerAddress), hosts.get()};

  // The HTTP port is the remote configuration's, shared with health (and
  // metrics, when they are not kept inside); a configuration that is refused
  // stops the server before it serves anything.
  engine::Log configLog;
  ConfigService config(configLog);
  addHealthRoute(config.http().routes(), health);
  // When both addresses are the same, /metrics joins the configuration's routes and `metricsPort`
  // is never started.
  const bool metricsApart = s.metricsHost != s.host;
  HttpRoutes metricsRoutes;
  addMetricsRoute(metricsApart ? metricsRoutes : config.http().routes(), metrics);
  HttpListener metricsPort(metricsRoutes, s.http);
  // A negative `httpPort` turns off the separate metrics port as well.
  if (s.httpPort >= 0) {
    const bool ok = config.start(s.host, s.httpPort, s.configFile, s.http);
    // Drained before `ok` is looked at, so the reason for a refusal is printed before the program
    // exits.
    printer.drain(configLog, -1);
    if (!ok || (metricsApart && !startMetricsPort(s, metricsPort, printer))) return 1;
    // Has to follow the start, as the listener is dereferenced here.
    addHttpMetrics(metrics, *config.http().listener(), "http");
    if (metricsApart) addHttpMetrics(metrics, metricsPort, "metrics");
    const std::string where = s.host + ":" + std::to_string(config.port());
    printer.write(engine::LogLevel::Info, (metricsApart ? "http: /health on " : "http: /health and /metrics on ") + where,
                  -1);
  }

  // All shards are bound before any starts, so `announceShards` can read every real port, even
  // those picked by the system, before a room is published.
  std::vector<std::unique_ptr<Shard>> shards = bindShards(s, seed, serverId, shared);
  if (shards.empty()) return 1;
  addRoomMemoryMetrics(metrics, s.threads);
  announceShards(*directory, s, shardMap);
  for (auto& shard : shards) shard->start();
  printer.write(engine::LogLevel::Info,
                "serving with " + std::to_string(s.threads) + (s.threads == 1 ? " shard" : " shards") + " as " + serverId, -1);

  // Makes the kill happen once, although the flag it answers to stays true on later passes.
  bool hostsKilled = false;
  while (!stop.load()) {
    // A stop request is noticed after at most about 20 ms plus the work of one pass.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (hosts && !hostsKilled && s.killHosts && s.killHosts->load()) {
      hostsKilled = true;
      hosts->kill();
      printer.write(engine::LogLevel::Warning, "host threads killed (test hook)", -1);
    }
    if (s.httpPort >= 0) config.poll();
    printer.drain(configLog, -1);
  }

  // Stop accepting, tell every peer, and be gone well within two seconds.
  printer.write(engine::LogLevel::Info, "shutting down", -1);
  health.stopping();
  // Every shard is told to stop before any is joined, so their 500 ms goodbyes overlap; one after
  // another, four shards would use up the full two seconds.
  for (auto& shard : shards) shard->stop(kGoodbyeMs);
  for (auto& shard : shards) shard->join();
  shards.clear();
  if (hosts) hosts->stop();  // after the shards told their players; the worlds' links are gone with them
  hosts.reset();
  config.http().stop();  // before the directory its health check asks goes
  metricsPort.stop();
  directory.reset();  // a shared directory forgets our rooms at once
  // A last drain, for what the configuration logged since the loop's final pass.
  printer.drain(configLog, -1);
  printer.write(engine::LogLevel::Info, "stopped", -1);
  return 0;
}

}  // namespace server
