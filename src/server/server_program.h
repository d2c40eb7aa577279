#pragma once
// torvane-server as a whole: its shards, the room directory they share (in
// memory, or in Redis with --redis), the HTTP port for health and metrics,
// and a clean stop when asked.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/server/limits.h"
#include "server/enet_server.h"
#include "server/http_limits.h"
#include "server/room_hosts.h"

namespace server {

class MetricsRegistry;
class LogPrinter;

struct ServerSettings {
  std::string host = "0.0.0.0";
  uint16_t port = 27015;  // the front port; shard i listens on port + i
  size_t threads = 1;
  size_t maxConnections = 4000;  // per shard
  // Sending as soon as what arrived is handled measured best: at 250 rooms on
  // one shard a 4 ms tick fell behind and lost a third of the streams, while
  // servicing as traffic comes delivered all but 0.04 % with p99 under 8 ms.
  uint32_t tickMs = 0;
  uint32_t sendWindowMs = EnetServer::kDefaultSendWindowMs;  // what goes to one peer is gathered this long
  std::string redisUrl;          // empty: the directory lives in memory
  int redisTtlMs = 3000;
  int httpPort = 27016;          // health, metrics and the remote configuration; 0: any free port; -1: none
  HttpLimits http;               // what the HTTP port holds its clients to
  // /metrics is for the operator, from inside: on this address (and
  // metricsPort) unless it is the game's own address, where it shares the HTTP port.
  std::string metricsHost = "127.0.0.1";
  int metricsPort = 27017;
  std::string configFile;        // the remote configuration; empty: an empty one
  bool logJson = false;
  std::string publicHost;        // the address other servers' clients are sent to
  std::string serverId;          // empty: host name and front port
  Limits limits;                 // for the whole server; each shard holds its part of the server-wide ones
  // Matches hosted by the server's own worlds (--host-matches): made by
  // `makeHosts` (the program's, which knows the game) with `hostThreads` threads.
  bool hostMatches = true;
  size_t hostThreads = 1;
  double hostEmptySeconds = 10.0;
  std::function<std::unique_ptr<RoomHosts>(size_t threads, double emptySeconds, MetricsRegistry&, LogPrinter&)> makeHosts;
  // For tests: when it turns true, every host thread ends as if killed.
  const std::atomic<bool>* killHosts = nullptr;
};

// One shard's limits: the server's rooms and room-state budget are shared out
// evenly, since new rooms go round the shards in turn; the rest hold as they are
// on every shard.
Limits shardLimits(const Limits& server, size_t shards);
// The size of shard `index`'s ENet peer table. ENet walks every slot on each
// service call, used or not, and cannot grow the table later, so a shard
// holds as many as its rooms seat and a quarter more for connections between
// rooms (asking, being sent on, saying goodbye); the front, which every
// client reaches first, as many as the whole server seats. Never more than
// `maxConnections`.
size_t peerSlots(const ServerSettings& s, size_t index);

inline constexpr uint32_t kGoodbyeMs = 500;  // of the 2 s a clean stop may take

// Runs until `stop` turns true; the process's exit code.
int runServer(const ServerSettings& settings, const std::atomic<bool>& stop);

}  // namespace server
