// torvane-server: the room server on UDP ports, one shard per thread.
#include <CLI/CLI.hpp>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

#include "server/server_program.h"

namespace {

// Set by the signal handler; a lock-free atomic is safe to touch there.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void requestStop(int) { stopRequested = true; }

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"torvane-server: rooms, properties, calls and state streams for Torvane Clash peers"};
  server::ServerSettings s;
  s.threads = std::max(1u, std::thread::hardware_concurrency());
  app.add_option("--port", s.port, "UDP port of the front shard; shard i listens on port + i (0: any free ports)")
      ->capture_default_str();
  app.add_option("--host", s.host, "Address to bind")->capture_default_str();
  app.add_option("--threads", s.threads, "Shards, each a thread with its own port (default: the machine's cores)")
      ->capture_default_str()
      ->check(CLI::Range(size_t{1}, size_t{256}));
  app.add_option("--max-connections", s.maxConnections, "Connections served at once by one shard")->capture_default_str();
  app.add_option("--tick-ms", s.tickMs,
                 "Milliseconds between a shard's sends (more: fewer datagrams, more delay; 0: send as traffic comes)")
      ->capture_default_str()
      ->check(CLI::Range(0u, 100u));
  app.add_option("--redis", s.redisUrl, "Share the room directory with other servers: redis://[:password@]host[:port][/db]");
  app.add_option("--redis-ttl-ms", s.redisTtlMs, "How long a silent server's rooms stay in the shared directory")
      ->capture_default_str()
      ->check(CLI::Range(300, 60000));
  app.add_option("--http-port", s.httpPort,
                 "TCP port for /health, /metrics and the remote configuration (0: any free port, -1: none)")
      ->capture_default_str()
      ->check(CLI::Range(-1, 65535));
  app.add_option("--config", s.configFile, "Remote configuration: a JSON object of text values, reloaded when it changes");
  app.add_option("--public-host", s.publicHost, "Address clients of other servers are sent to (default: the bound one)");
  app.add_option("--server-id", s.serverId, "This server's name in the shared directory (default: host, process, draw)");
  app.add_flag("--log-json", s.logJson, "Log one JSON object per line");
  CLI11_PARSE(app, argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
  return server::runServer(s, stopRequested);
}
