#pragma once
// Between a shard's ENet server and its room logic: the in-process
// connections of host worlds join the ENet peers there. Each pass, what the
// host worlds sent goes to the core as from any peer, and what the core
// sends to a host connection goes into its link instead of to ENet. Links
// are attached from any thread; everything else runs on the shard's thread.

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "net/server/server_core.h"
#include "server/host_link.h"

namespace server {

class HostRelay : public net::PacketServer {
 public:
  // Host connections are numbered from here, far above ENet's own.
  static constexpr net::ConnectionId kFirstHostConnection = 0x40000000u;

  HostRelay(net::PacketServer& inner, ServerCore& core) : inner_(inner), core_(core) {}

  // Thread-safe: the link's world connects when it opens its transport.
  void attach(std::shared_ptr<HostLink> link);

  void connected(net::ConnectionId conn, const std::string& address) override { inner_.connected(conn, address); }
  void received(net::ConnectionId conn, net::Channel channel, std::span<const uint8_t> bytes) override {
    inner_.received(conn, channel, bytes);
  }
  void disconnected(net::ConnectionId conn) override { inner_.disconnected(conn); }
  void sendQueue(net::ConnectionId conn, size_t bytes) override { inner_.sendQueue(conn, bytes); }
  void oversized(net::ConnectionId conn, size_t bytes) override { inner_.oversized(conn, bytes); }
  void tick(double now) override;
  void takeOutgoing(std::vector<net::Outgoing>& out) override;

  size_t hostConnections() const { return links_.size(); }

 private:
  void takeFromLink(net::ConnectionId conn, HostLink& link);

  net::PacketServer& inner_;
  ServerCore& core_;
  std::mutex attachMutex_;
  std::vector<std::shared_ptr<HostLink>> attached_;  // waiting for the shard's thread
  std::unordered_map<net::ConnectionId, std::shared_ptr<HostLink>> links_;
  std::vector<HostLink::Sent> sent_;
  std::vector<net::Outgoing> outgoing_;
  net::ConnectionId nextConn_ = kFirstHostConnection;
};

}  // namespace server
