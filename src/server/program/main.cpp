// torvane-server: the room server on a UDP port.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>

#include "engine/log.h"
#include "server/config_service.h"
#include "server/enet_server.h"
#include "net/server/server_core.h"

namespace {

// Set by the signal handler; the only thing a handler may safely touch.
volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

constexpr size_t kKiB = 1024;

// One flag per setting of the core, with its default shown in --help. Sizes
// are given in KiB on the command line.
struct FlagUnits {  // settings whose flags take other units than the core
  size_t packetKiB, queueKiB, budgetMiB;
  unsigned peersPerRoom;  // a byte in the core, which CLI11 would read as a character
};

void addLimitFlags(CLI::App& app, server::Limits& l, FlagUnits& u) {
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
  opt("--max-rooms", l.maxRooms, "Rooms on this server");
  opt("--room-state-mib", u.budgetMiB, "Memory all rooms together may keep");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"torvane-server: rooms, properties, calls and state streams for Torvane Clash peers"};
  uint16_t port = 27015;
  std::string host = "0.0.0.0";
  size_t maxConnections = 4000;
  uint32_t tickMs = server::EnetServer::kDefaultTickMs;
  int httpPort = server::ConfigService::kDefaultPort;
  std::string configFile;
  server::Limits limits;
  FlagUnits units{limits.maxPacketBytes / kKiB, limits.maxSendQueueBytes / kKiB,
                  limits.roomStateBudgetBytes / (kKiB * kKiB), limits.maxPeersPerRoom};
  app.add_option("--port", port, "UDP port to listen on (0: any free port)")->capture_default_str();
  app.add_option("--host", host, "Address to bind")->capture_default_str();
  app.add_option("--max-connections", maxConnections, "Connections served at once")->capture_default_str();
  app.add_option("--tick-ms", tickMs, "Milliseconds between the server's sends (more: fewer datagrams, more delay)")
      ->capture_default_str()
      ->check(CLI::Range(1u, 100u));
  app.add_option("--http-port", httpPort, "TCP port of the remote configuration (0: any free port)")
      ->capture_default_str()
      ->check(CLI::Range(0, 65535));
  app.add_option("--config", configFile, "Remote configuration: a JSON object of text values, reloaded when it changes");
  addLimitFlags(app, limits, units);
  CLI11_PARSE(app, argc, argv);
  limits.maxPacketBytes = units.packetKiB * kKiB;
  limits.maxSendQueueBytes = units.queueKiB * kKiB;
  limits.roomStateBudgetBytes = units.budgetMiB * kKiB * kKiB;
  limits.maxPeersPerRoom = static_cast<uint8_t>(units.peersPerRoom);

  engine::Log log;
  log.echoTo(stdout, "[server] ");
  log.setCapacity(1000);  // the lines are on stdout; memory keeps only the latest
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  server::ServerCore core(log, limits);
  server::EnetServer enet(core, log);
  server::ConfigService config(log);
  if (!config.start(host, httpPort, configFile)) return 1;
  if (!enet.start(host, port, maxConnections, limits.maxPacketBytes, limits.maxConnectionsPerAddress)) return 1;

  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
  while (!stopRequested) {
    enet.serviceTick(tickMs);
    config.poll();
  }

  log.info("shutting down");
  core.shutdown();
  enet.shutdown(500);
  core.tick(enet.now());
  log.info("stopped");
  return 0;
}
