// torvane-server: the room server on UDP ports, one shard per thread.
#include <CLI/CLI.hpp>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

#include "engine/application.h"
#include "server/hosting/host_threads.h"
#include "server/server_program.h"

namespace {

// Set by the signal handler; a lock-free atomic is safe to touch there.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Does nothing but store the flag, since little else may be done inside a signal handler. The
// server receives the same flag by reference.
void requestStop(int) { stopRequested = true; }

// The test hook of --host-kill-signal: SIGUSR1 ends every host thread as if killed.
std::atomic<bool> killHostsRequested{false};
void requestHostKill(int) { killHostsRequested = true; }

// Used in both directions between flags and core settings; a MiB is this squared, 1048576 bytes.
constexpr size_t kKiB = 1024;

// One flag per setting of the core, with its default shown in --help. Sizes
// are given in KiB on the command line.
struct FlagUnits {  // settings whose flags take other units than the core
  // Filled from the core's defaults before the flags are declared and written back after parsing,
  // so a new field here needs both conversions in main().
  size_t packetKiB, queueKiB, budgetMiB;
  unsigned peersPerRoom;  // a byte in the core, which CLI11 would read as a character
};

// CLI11 keeps references to l and u and writes through them while parsing, so both must live until
// app.parse() has returned.
void addLimitFlags(CLI::App& app, server::Limits& l, FlagUnits& u) {
  // Reads the default out of the variable at this moment, so each setting must already hold its
  // default when its flag is added. The option is returned so that a range check can be chained to
  // it.
  auto opt = [&](const char* name, auto& value, const char* what) {
    return app.add_option(name, value, what)->capture_default_str();
  };
  opt("--max-packet-kib", u.packetKiB, "Largest message a client may send; a bigger one drops the sender");
  opt("--hello-seconds", l.helloSeconds, "Time a new connection has to say hello");
  opt("--messages-per-second", l.messagesPerSecond, "Messages a connection may send each second, sustained");
  opt("--message-burst", l.messageBurst, "Messages a connection may send at once");
  opt("--bytes-per-second", l.bytesPerSecond, "Bytes a connection may send each second, sustained");
  opt("--byte-burst", l.byteBurst, "Bytes a connection may send at once");
  opt("--max-send-queue-kib", u.queueKiB, "What may wait for a peer's acknowledgement before it is dropped");
  opt("--max-rooms-per-connection", l.maxRoomsPerConnection, "Rooms one connection may have made at once");
  opt("--max-nickname-bytes", l.maxNicknameBytes, "Longest nickname; longer ones are cut");
  opt("--max-per-address", l.maxConnectionsPerAddress, "Connections from one address at once");
  // The range protects the later narrowing to a byte: without it 256 would turn into 0 and 300
  // into 44.
  opt("--max-peers-per-room", u.peersPerRoom, "Peers in one room at most")->check(CLI::Range(1u, 255u));
  opt("--max-room-keys", l.maxRoomPropKeys, "Room values in one room");
  opt("--max-room-bytes", l.maxRoomPropBytes, "Encoded bytes of one room's values");
  opt("--max-peer-keys", l.maxPeerPropKeys, "Values of one peer");
  opt("--max-peer-bytes", l.maxPeerPropBytes, "Encoded bytes of one peer's values");
  opt("--max-kept-entries", l.maxBufferedEntries, "Kept calls and objects in one room");
  opt("--max-kept-bytes", l.maxBufferedBytes, "Bytes of kept calls and objects in one room");
  opt("--writer-share", l.writerShare, "Part of a room's values and of its kept entries that one address may hold")
      ->check(CLI::Range(0.0, 1.0));
  opt("--max-ttl-ms", l.maxTtlMs, "Longest time to live a room may ask for (empty room, player)");
  opt("--scene-seconds", l.sceneSeconds, "Time a new room has to load a scene before it takes no one else");
  opt("--room-scenes", l.roomScenes, "Scene indices a room may load");
  opt("--own-peer-keys", l.ownPeerKeys, "Peer values that only the peer itself writes, not even the master");
  opt("--master-silence-seconds", l.masterSilenceSeconds, "Silence of the master after which a peer may take its role");
  // What the game gives each peer to write.
  opt("--master-room-keys", l.masterRoomKeys, "Room values that only the master writes");
  opt("--master-key-stems", l.masterKeyStems, "Room values that only the master writes, each followed by a bot's number");
  opt("--level-key", l.levelKey, "Room array of levels; anyone but the master only adds to its own seat's");
  opt("--seat-call", l.seatCall, "Call in which the master gives a peer its seat");
  opt("--seat-argument", l.seatArgument, "Position of the seat among that call's arguments");
  opt("--max-level-gain", l.maxLevelGain, "Most a peer that is not the master adds to its level at once (one orb)");
  opt("--master-calls", l.masterCalls, "Calls relayed only from the master");
  opt("--max-objects-per-player", l.maxObjectsPerPlayer, "Objects a peer that is not the master may hold at once");
  opt("--max-rooms", l.maxRooms, "Rooms on this server");
  opt("--room-state-mib", u.budgetMiB, "Memory all rooms together may keep");
}

// Works as addLimitFlags does, but binds straight to the settings, since these flags use the same
// units as the core. As there, the settings object must outlive the parse.
void addHttpFlags(CLI::App& app, server::ServerSettings& s) {
  server::HttpLimits& h = s.http;
  auto opt = [&](const char* name, auto& value, const char* what) {
    return app.add_option(name, value, what)->capture_default_str();
  };
  opt("--http-max-connections", h.maxConnections,
      "HTTP connections held at once; the next one pushes out the one that has waited longest")
      ->check(CLI::Range(size_t{1}, size_t{4096}));
  opt("--http-max-per-address", h.maxPerAddress, "HTTP connections from one address at once")
      ->check(CLI::Range(size_t{1}, size_t{4096}));
  opt("--http-request-seconds", h.requestSeconds, "Time to send an HTTP request (head and body) and to take in its answer")
      ->check(CLI::Range(0.1, 600.0));
  opt("--http-idle-seconds", h.idleSeconds, "Time an HTTP connection may wait between an answer and its next request")
      ->check(CLI::Range(0.1, 600.0));
  opt("--http-max-headers", h.maxHeaders, "Header lines in one HTTP request");
  opt("--http-max-header-bytes", h.maxHeaderBytes, "Bytes of one HTTP request's line and headers together");
  opt("--http-max-body-bytes", h.maxBodyBytes, "Largest HTTP request body (no route takes one)");
  opt("--http-keepalive-requests", h.keepAliveRequests, "HTTP requests answered on one connection before it is closed")
      ->check(CLI::Range(size_t{1}, size_t{1000000}));
  opt("--metrics-host", s.metricsHost,
      "Address that serves /metrics, for the operator; the game's own --host serves it on --http-port instead");
  // Zero is allowed here and asks for any free port; unlike --http-port there is no -1 to turn it
  // off.
  opt("--metrics-port", s.metricsPort, "TCP port for /metrics when --metrics-host is not --host (0: any free port)")
      ->check(CLI::Range(0, 65535));
}

// Flags that each parse on their own but cannot hold together: refused before
// anything starts, rather than left unused or bent.
void checkTogether(const server::ServerSettings& s, int port) {
  // Only a negative port conflicts with a configuration file. Port 0 still opens an HTTP port, one
  // that the system picks.
  if (!s.configFile.empty() && s.httpPort < 0)
    throw CLI::ValidationError("--config", "is served on the HTTP port, which --http-port -1 turns off");
  // Shard i listens on port + i, so the last one is port + threads - 1. Port 65530 with 8 threads
  // reaches 65537 and is refused, while 6 threads end at 65535 and pass. The sum is made in long
  // so that it does not wrap at 16 bits.
  const long lastPort = static_cast<long>(port) + static_cast<long>(s.threads) - 1;
  // Port 0 is exempt because each shard then takes any free port and there is no consecutive range
  // to overflow.
  if (port != 0 && lastPort > 65535)
    throw CLI::ValidationError("--port", std::to_string(s.threads) + " shards listen on ports " + std::to_string(port) +
                                             " to " + std::to_string(lastPort) +
                                             ", past 65535: choose a lower --port or fewer --threads");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"torvane-server: rooms, properties, calls and state streams for Torvane Clash peers"};
  server::ServerSettings s;
  // hardware_concurrency() may return 0 when the count is unknown, and the server needs at least
  // one shard. This has to come before --threads is added, so that --help shows the real default.
  s.threads = std::max(1u, std::thread::hardware_concurrency());
  server::Limits& limits = s.limits;
  // The division rounds down, and the values are multiplied back even when no flag was given. A
  // default of 65536 bytes becomes 64 and returns as 65536, but one of 1500 bytes would return as
  // 1024, so the core's defaults should be whole KiB or MiB.
  FlagUnits units{limits.maxPacketBytes / kKiB, limits.maxSendQueueBytes / kKiB,
                  limits.roomStateBudgetBytes / (kKiB * kKiB), limits.maxPeersPerRoom};
  int port = s.port;  // read wide, so that a number past 65535 is named as out of range
  app.add_option("--port", port, "UDP port of the front shard; shard i listens on port + i (0: any free ports)")
      ->capture_default_str()
      ->check(CLI::Range(0, 65535));
  app.add_option("--host", s.host, "Address to bind")->capture_default_str();
  app.add_option("--threads", s.threads, "Shards, each a thread with its own port (default: the machine's cores)")
      ->capture_default_str()
      ->check(CLI::Range(size_t{1}, size_t{256}));
  app.add_option("--max-connections", s.maxConnections, "Connections served at once by one shard")->capture_default_str();
  app.add_option("--tick-ms", s.tickMs,
                 "Milliseconds between a shard's sends (more: fewer datagrams, more delay; 0: send as traffic comes)")
      ->capture_default_str()
      ->check(CLI::Range(0u, 100u));
  app.add_option("--send-window-ms", s.sendWindowMs,
                 "Milliseconds what goes to one peer is gathered into one packet (0: each message at once)")
      ->capture_default_str()
      ->check(CLI::Range(0u, 100u));
  app.add_option("--redis", s.redisUrl,
                 "Share the room directory with other servers: redis://[[user]:password@]host[:port][/db]");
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
  app.add_option("--host-matches", s.hostMatches,
                 "Host every match in a world of the server's own, its master; players join only such rooms (on/off)")
      ->capture_default_str();
  // Set before the flag below is added, for the same reason as the shard count: the default shown
  // in --help is read when the option is made.
  s.hostThreads = server::HostThreads::defaultThreads();
  app.add_option("--host-threads", s.hostThreads, "Threads that step the hosted matches (default: a quarter of the cores)")
      ->capture_default_str()
      ->check(CLI::Range(size_t{1}, size_t{256}));
  app.add_option("--host-empty-seconds", s.hostEmptySeconds, "A hosted room whose last player left closes after this")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 3600.0));
  // Kept as a local and not in the settings, because it only decides whether the signal handler is
  // installed further down.
  bool hostKillSignal = false;
  app.add_flag("--host-kill-signal", hostKillSignal, "For tests: SIGUSR1 ends every host thread as if it were killed");
  addLimitFlags(app, limits, units);
  addHttpFlags(app, s);
  // CLI11 handles --version and --help by throwing out of parse(), so they end in the same catch
  // as a bad flag and the server does not start.
  app.set_version_flag("--version", "torvane-server " + std::string(engine::appVersion()));
  try {
    app.parse(argc, argv);
    // Called inside the try because its ValidationError is a ParseError too: the user gets the
    // same kind of message and exit as for a flag that fails on its own. It needs the parsed
    // values, so it comes after parse().
    checkTogether(s, port);
  } catch (const CLI::ParseError& e) {
    // Prints the help, version or error text and returns the matching exit code, which is zero for
    // help and version.
    return app.exit(e);
  }
  // Loses nothing, since the flag's range check has already held the value to 0 through 65535.
  s.port = static_cast<uint16_t>(port);
  // From here to the peer count the flag values go back into the core's units. Without this step
  // the flags held in units would parse but change nothing; 64 KiB becomes 65536 bytes.
  limits.maxPacketBytes = units.packetKiB * kKiB;
  limits.maxSendQueueBytes = units.queueKiB * kKiB;
  limits.roomStateBudgetBytes = units.budgetMiB * kKiB * kKiB;
  limits.maxPeersPerRoom = static_cast<uint8_t>(units.peersPerRoom);
  // Stdout is fully buffered when it goes to a pipe or a file, which would hold log lines back.
  // Line buffering hands each one over when it ends, and it must be set before anything is
  // printed.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  // The server gets a factory and not a finished object, because the metrics registry and the log
  // printer are passed in only when it is called. It captures nothing, so it depends on no local
  // of main().
  s.makeHosts = [](size_t threads, double emptySeconds, server::MetricsRegistry& metrics, server::LogPrinter& printer) {
    return std::make_unique<server::HostThreads>(server::HostThreadsSettings{threads, emptySeconds}, metrics, printer);
  };
  // Without the flag SIGUSR1 keeps its default action, which ends the whole process, and killHosts
  // stays as the settings had it. The pointer stays valid because the atomic has static storage.
  if (hostKillSignal) {
    s.killHosts = &killHostsRequested;
    std::signal(SIGUSR1, requestHostKill);
  }
  // Installed before the server starts, so a signal that arrives during startup is kept in the
  // flag and not lost to the default action, which would end the process without an orderly stop.
  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
  return server::runServer(s, stopRequested);
}
