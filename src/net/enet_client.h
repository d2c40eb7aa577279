#pragma once
// The client end of a connection to torvane-server over ENet (UDP).

#include <cstdint>
#include <deque>
#include <string>

#include "net/fence_packet.h"
#include "net/transport.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace net {

class EnetClientTransport : public ClientTransport {
 public:
  // Incoming messages are accepted up to this size (a room snapshot is the largest).
  static constexpr size_t kMaxIncomingBytes = 1024 * 1024;
  // How long close() waits for the server to acknowledge the goodbye: at
  // least this, and on a slow link long enough for what is still in flight
  // and the goodbye to cross it (a few round trips), up to the longest wait.
  static constexpr uint32_t kGoodbyeMs = 300;
  static constexpr uint32_t kLongestGoodbyeMs = 1500;
  static uint32_t goodbyeWaitMs(uint32_t roundTripMs, uint32_t roundTripVarianceMs);
  // How long a connection attempt waits for the server's answer.
  static constexpr uint32_t kConnectTimeoutMs = 5000;

  EnetClientTransport(std::string host, uint16_t port);
  ~EnetClientTransport() override;
  EnetClientTransport(const EnetClientTransport&) = delete;
  EnetClientTransport& operator=(const EnetClientTransport&) = delete;

  void open() override;
  void send(Channel channel, Packet packet) override;
  void close() override;
  bool poll(TransportEvent& out) override;
  bool moveTo(const std::string& host, uint16_t port) override;

 private:
  void fail(std::string reason);
  void take(Channel channel, std::span<const uint8_t> bytes);
  void deliver(Channel channel, Packet packet);
  std::string host_;
  uint16_t port_;
  ENetHost* enet_ = nullptr;
  ENetPeer* peer_ = nullptr;
  bool connected_ = false;
  std::deque<TransportEvent> pending_;
  FenceKeeper fences_;  // reliable packets that a fence still holds
};

}  // namespace net
