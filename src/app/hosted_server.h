#pragma once
// A room server inside the game. When the stored server is this machine's
// default address and nothing serves its port, the game serves that port
// itself, on every interface and on a thread of its own: a player can always
// go online on their own network, and a second player on the same machine or
// network finds a room server there. It stops when the game ends, and with
// it the rooms it held. Beside it the game serves the remote configuration
// in the same way, naming its own version live, so that the version gate of
// a game on this machine finds its build playable.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <thread>

#include "engine/log.h"
#include "net/server/server_core.h"
#include "server/config_service.h"
#include "server/enet_server.h"

namespace app {

class HostedServer {
 public:
  // Its log lines go to `out` (when given), each with "[host] " in front.
  HostedServer(std::FILE* out, uint64_t seed);
  ~HostedServer();
  HostedServer(const HostedServer&) = delete;
  HostedServer& operator=(const HostedServer&) = delete;

  // Serves `port` unless something on this machine holds it already (a room
  // server, most likely, which the game then joins). True when this game
  // serves it now.
  bool serveIfFree(uint16_t port);
  bool serving() const { return thread_.joinable(); }
  uint16_t port() const { return enet_.port(); }

  // Serves the remote configuration on `port` (0: any free one) unless
  // something holds it already. True when this game serves it now.
  bool serveConfigIfFree(int port);
  int configPort() const { return config_.port(); }

 private:
  static constexpr uint32_t kTickMs = server::EnetServer::kDefaultTickMs;
  static constexpr uint32_t kGoodbyeMs = 200;
  static constexpr size_t kMaxConnections = 64;  // a household's or an office's worth of players

  std::FILE* out_;
  engine::Log log_;  // written by the server's thread alone once it runs
  server::ServerCore core_;
  server::EnetServer enet_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  engine::Log configLog_;  // never echoed: a held port is no fault here
  server::ConfigService config_{configLog_};
  bool servingConfig_ = false;
};

}  // namespace app
