#pragma once
// Counts one shard's traffic on its way between the ENet host and the room
// logic: messages and bytes each way, refusals by reason and dropped
// offenders (read off the events going out, so the room logic needs no
// hooks), and how long each service pass took.

#include <array>
#include <string>
#include <vector>

#include "net/protocol.h"
#include "net/transport.h"
#include "server/metrics.h"

namespace server {

class ShardMeter : public net::PacketServer {
 public:
  ShardMeter(net::PacketServer& inner, MetricsRegistry& metrics, int shard);

  void connected(net::ConnectionId conn, const std::string& address) override { inner_.connected(conn, address); }
  void received(net::ConnectionId conn, net::Channel channel, std::span<const uint8_t> bytes) override;
  void disconnected(net::ConnectionId conn) override { inner_.disconnected(conn); }
  void sendQueue(net::ConnectionId conn, size_t bytes) override { inner_.sendQueue(conn, bytes); }
  void oversized(net::ConnectionId conn, size_t bytes) override { inner_.oversized(conn, bytes); }
  void tick(double now) override { inner_.tick(now); }
  void takeOutgoing(std::vector<net::Outgoing>& out) override;

  // After every pass: the pass's time, and its counts added to the shared
  // counters at once rather than one atomic add per message.
  void passDone(double seconds);
  void setLoad(size_t rooms, size_t connections);

 private:
  static constexpr size_t kDropReasons = static_cast<size_t>(net::DropReason::Last) + 1;
  static constexpr size_t kRefusals = static_cast<size_t>(net::Refusal::Last) + 1;
  void countOutgoing(const net::Outgoing& o);

  struct PassCounts {
    uint64_t messagesIn = 0, bytesIn = 0, messagesOut = 0, bytesOut = 0;
    std::array<uint64_t, kDropReasons> dropped{};
    std::array<uint64_t, kRefusals> refused{};
  };
  net::PacketServer& inner_;
  PassCounts pass_;
  Counter& messagesIn_;
  Counter& bytesIn_;
  Counter& messagesOut_;
  Counter& bytesOut_;
  std::array<Counter*, kDropReasons> dropped_{};
  std::array<Counter*, kRefusals> refused_{};
  Histogram& passSeconds_;
  Gauge& rooms_;
  Gauge& peers_;
};

}  // namespace server
