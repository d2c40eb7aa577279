/*
 * Gives host worlds connection numbers of their own and passes their traffic to the inner server
 * beside that of other peers. tick() takes in new links and then what each world sent;
 * takeOutgoing() splits the answers by connection number. Both use links_ without a lock, so they
 * must run on one thread.
 */
#include "server/host_relay.h"

namespace server {

void HostRelay::attach(std::shared_ptr<HostLink> link) {
  std::lock_guard lock(attachMutex_);
  attached_.push_back(std::move(link));
}

void HostRelay::tick(double now) {
  inner_.tick(now);
  {
    std::lock_guard lock(attachMutex_);
    // The first link gets 0x40000000 and later the address "host-0", the next 0x40000001 and
    // "host-1"; the counter only goes up.
    for (auto& link : attached_) links_.emplace(nextConn_++, std::move(link));
    attached_.clear();
  }
  // Ids are copied first because takeFromLink() erases a closed link, which would invalidate the
  // iterator of a loop over links_.
  std::vector<net::ConnectionId> ids;
  ids.reserve(links_.size());
  for (const auto& [conn, link] : links_) ids.push_back(conn);
  for (net::ConnectionId conn : ids) {
    auto it = links_.find(conn);
    if (it != links_.end()) takeFromLink(conn, *it->second);
  }
}

void HostRelay::takeFromLink(net::ConnectionId conn, HostLink& link) {
  sent_.clear();
  link.takeSent(sent_);
  for (HostLink::Sent& s : sent_) {
    switch (s.kind) {
      case HostLink::Sent::Kind::Open:
        // Every host world is a machine of its own, so no address cap holds them together.
        inner_.connected(conn, "host-" + std::to_string(conn - kFirstHostConnection));
        core_.markHost(conn);
        link.deliver({net::TransportEvent::Kind::Connected, net::Channel::Reliable, nullptr, {}});
        break;
      case HostLink::Sent::Kind::Packet:
        if (s.packet) inner_.received(conn, s.channel, *s.packet);
        break;
      case HostLink::Sent::Kind::Close:
        inner_.disconnected(conn);
        links_.erase(conn);  // `link` goes with it: nothing after a close
        return;
    }
  }
}

void HostRelay::takeOutgoing(std::vector<net::Outgoing>& out) {
  outgoing_.clear();
  inner_.takeOutgoing(outgoing_);
  for (net::Outgoing& o : outgoing_) {
    if (o.to < kFirstHostConnection) {
      out.push_back(std::move(o));
      continue;
    }
    auto it = links_.find(o.to);
    if (it == links_.end()) continue;
    if (o.packet) it->second->deliver({net::TransportEvent::Kind::Received, o.channel, o.packet, {}});
    // Comes after the packet, so a goodbye in the same message reaches the world before
    // Disconnected.
    if (o.disconnect) {
      it->second->deliver({net::TransportEvent::Kind::Disconnected, net::Channel::Reliable, nullptr, "dropped by the server"});
      links_.erase(it);
    }
  }
}

}  // namespace server
