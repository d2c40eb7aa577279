#pragma once
// Where the room logic puts what it sends. Each event is encoded once and the
// same packet goes to every receiver.

#include <vector>

#include "net/protocol.h"
#include "net/transport.h"

namespace server {

using net::ConnectionId;

class Outbox {
 public:
  // Encodes `event`; an event that cannot be encoded (it never can, since every
  // field was decoded under the same caps) comes back empty and is not sent.
  static net::Packet encode(const net::Event& event);
  static net::Packet encodeCompact(const net::ev::Stream& stream);

  void send(ConnectionId to, net::Channel channel, const net::Packet& packet) {
    if (packet) items_.push_back({to, channel, packet, false});
  }
  void send(ConnectionId to, const net::Event& event) { send(to, net::Channel::Reliable, encode(event)); }
  void disconnect(ConnectionId to, bool discardQueued = false) {
    items_.push_back({to, net::Channel::Reliable, nullptr, true, discardQueued});
  }
  // Later packets to `to` in `holdBack` come after what went to it before in `waitOn` (net::Outgoing).
  void fence(ConnectionId to, net::DomainSet waitOn, net::DomainSet holdBack, uint32_t mark = 0) {
    if (waitOn != 0 && holdBack != 0)
      items_.push_back({to, net::Channel::Reliable, nullptr, false, false, waitOn, holdBack, mark});
  }
  void setMark(ConnectionId to, uint32_t mark) { markItem(to, mark, net::Outgoing::MarkAction::Set); }
  void forgetMark(ConnectionId to, uint32_t mark) { markItem(to, mark, net::Outgoing::MarkAction::Forget); }

  void takeAll(std::vector<net::Outgoing>& out);
  size_t size() const { return items_.size(); }

 private:
  void markItem(ConnectionId to, uint32_t mark, net::Outgoing::MarkAction action) {
    items_.push_back({to, net::Channel::Reliable, nullptr, false, false, 0, 0, mark, action});
  }
  std::vector<net::Outgoing> items_;
};

}  // namespace server
