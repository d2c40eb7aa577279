#pragma once
// Serves a PacketServer on a UDP port through ENet: channel 0 reliable and
// ordered, channel 1 unreliable and sequenced.

#include <chrono>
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
  // Replies to a peer go out together once per tick: fewer datagrams, at most
  // one tick of added delay.
  static constexpr uint32_t kDefaultTickMs = 4;
  static constexpr int kSocketBufferBytes = 4 * 1024 * 1024;

  EnetServer(net::PacketServer& core, engine::Log& log);
  ~EnetServer();
  EnetServer(const EnetServer&) = delete;
  EnetServer& operator=(const EnetServer&) = delete;

  // Binds `host` ("0.0.0.0" for every interface) and `port` (0: any free port).
  bool start(const std::string& host, uint16_t port, size_t maxConnections, size_t maxPacketBytes);
  // The port actually bound.
  uint16_t port() const { return port_; }
  // One server tick: for `tickMs` takes in traffic and hands it to the core,
  // then sends everything the core answered at once, so that what goes to a
  // peer in one tick travels in as few datagrams as possible. With `tickMs`
  // 0 it waits on the socket (at most 1 ms) instead, and sends as soon as
  // what arrived is handled. Returns the time spent working, not waiting.
  std::chrono::steady_clock::duration serviceTick(uint32_t tickMs);
  // Seconds since start(): the core's clock.
  double now() const;
  // Tells every connection goodbye and waits up to `timeoutMs` for them to hear it.
  void shutdown(uint32_t timeoutMs);
  size_t connectionCount() const { return peers_.size(); }

 private:
  static constexpr int kMaxEventsPerTick = 50000;  // a flood: answer what came so far
  static constexpr std::chrono::milliseconds kMaxPassTime{1};
  void handleEvent(const ENetEvent& e);
  void flushOutgoing();

  net::PacketServer& core_;
  engine::Log& log_;
  ENetHost* host_ = nullptr;
  uint32_t startedAt_ = 0;  // ENet's millisecond clock at start()
  std::chrono::steady_clock::time_point tickStart_ = std::chrono::steady_clock::now();
  uint16_t port_ = 0;
  net::ConnectionId nextId_ = 1;
  std::unordered_map<net::ConnectionId, ENetPeer*> peers_;
  std::vector<net::Outgoing> outgoing_;
};

}  // namespace server
