#pragma once
// Serves a PacketServer on a UDP port through ENet: channel 0 reliable and
// ordered, channel 1 unreliable and sequenced.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/log.h"
#include "net/transport.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetEvent ENetEvent;

namespace server {

class EnetServer {
 public:
  EnetServer(net::PacketServer& core, engine::Log& log);
  ~EnetServer();
  EnetServer(const EnetServer&) = delete;
  EnetServer& operator=(const EnetServer&) = delete;

  // Binds `host` ("0.0.0.0" for every interface) and `port` (0: any free port).
  bool start(const std::string& host, uint16_t port, size_t maxConnections, size_t maxPacketBytes);
  // The port actually bound.
  uint16_t port() const { return port_; }
  // Waits up to `timeoutMs` for traffic, hands all of it to the core with the
  // clock at `now` (seconds), and sends what the core answers.
  void serviceOnce(uint32_t timeoutMs, double now);
  // Tells every connection goodbye and waits up to `timeoutMs` for them to hear it.
  void shutdown(uint32_t timeoutMs);
  size_t connectionCount() const { return peers_.size(); }

 private:
  void handleEvent(const ENetEvent& e);
  void flushOutgoing();

  net::PacketServer& core_;
  engine::Log& log_;
  ENetHost* host_ = nullptr;
  uint16_t port_ = 0;
  net::ConnectionId nextId_ = 1;
  std::unordered_map<net::ConnectionId, ENetPeer*> peers_;
  std::vector<net::Outgoing> outgoing_;
};

}  // namespace server
