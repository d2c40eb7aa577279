#pragma once
// What a shard sends to one peer within a send window, gathered into one
// packet per channel (net/batch_packet.h), so that the peer's traffic of a
// window leaves as one datagram rather than one per message.
//
// A peer's window opens with the first message to it and ends, for all of its
// channels at once (so ENet can put them in one datagram), before its first
// message would wait longer than the window. A channel's packet goes out
// early when the next message would take it past what one datagram carries;
// a message too large for one datagram goes alone, after what came before it
// on its channel. Packets keep each channel's order; reliable and unreliable
// messages travel on different channels, so never share a packet.
//
// It knows connection ids, channel ids and times only, never ENet, so that
// its rules can be tested on their own.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <unordered_map>
#include <vector>

#include "net/transport.h"

namespace server {

class SendWindow {
 public:
  struct Packet {
    net::ConnectionId to = 0;
    uint8_t channel = 0;  // the transport's channel id (net::channelId)
    net::Bytes bytes;     // a batch, or one message alone
    size_t messages = 0;
  };

  explicit SendWindow(double windowMs) : windowMs_(windowMs) {}

  double windowMs() const { return windowMs_; }
  // Adds one message for `to` at `nowMs`; `packetLimit` is the most one
  // datagram to `to` carries. Packets that must go now land in `out`.
  void add(net::ConnectionId to, uint8_t channel, std::span<const uint8_t> message, double nowMs, size_t packetLimit,
           std::vector<Packet>& out);
  // Every peer whose window ends before `beforeMs` (the next chance to send).
  void takeDue(double beforeMs, std::vector<Packet>& out);
  // Everything waiting for `to`, as before a goodbye that must come after it.
  void takeAll(net::ConnectionId to, std::vector<Packet>& out);
  void takeAll(std::vector<Packet>& out);
  // Forgets what waits for `to` (gone, or its queue thrown away).
  void forget(net::ConnectionId to) { waiting_.erase(to); }
  bool empty() const { return waiting_.empty(); }
  // The earliest end of a window, if anything waits.
  bool earliestEnd(double& endMs);

 private:
  struct Gathering {
    uint8_t channel = 0;
    size_t messages = 0;
    net::Bytes bytes;
  };
  struct Waiting {
    double endsAtMs = 0.0;
    uint64_t opening = 0;  // which opening of a window for this peer it is
    std::vector<Gathering> channels;  // in the order they were first used
  };
  // Windows in the order they opened, which is the order they end in, so a
  // pass looks only at those due rather than at every peer with a window.
  // An entry whose window was taken or forgotten meanwhile is passed over.
  struct Opened {
    double endsAtMs = 0.0;
    net::ConnectionId to = 0;
    uint64_t opening = 0;
  };
  bool current(const Opened& o) const;

  static void close(net::ConnectionId to, Gathering& g, std::vector<Packet>& out);

  double windowMs_;
  std::unordered_map<net::ConnectionId, Waiting> waiting_;
  std::deque<Opened> opened_;
  uint64_t openings_ = 0;
};

}  // namespace server
