/*
 * Carries a host world's traffic through two queues, up_ towards the relay and down_ back, under
 * one mutex. HostTransport keeps the open flag on the world's side: opening and closing travel in
 * up_ among the packets, so the relay sees them in the order they happened.
 */
#include "server/host_link.h"

namespace server {

void HostLink::send(Sent sent) {
  std::lock_guard lock(mutex_);
  up_.push_back(std::move(sent));
}

bool HostLink::poll(net::TransportEvent& out) {
  std::lock_guard lock(mutex_);
  if (down_.empty()) return false;
  out = std::move(down_.front());
  down_.pop_front();
  return true;
}

void HostLink::takeSent(std::vector<Sent>& out) {
  std::lock_guard lock(mutex_);
  for (Sent& s : up_) out.push_back(std::move(s));
  up_.clear();
}

void HostLink::deliver(net::TransportEvent event) {
  std::lock_guard lock(mutex_);
  down_.push_back(std::move(event));
}

void HostTransport::open() {
  if (open_) return;
  open_ = true;
  link_->send({HostLink::Sent::Kind::Open, net::Channel::Reliable, nullptr});
}

void HostTransport::send(net::Channel channel, net::Packet packet) {
  if (open_) link_->send({HostLink::Sent::Kind::Packet, channel, std::move(packet)});
}

void HostTransport::close() {
  if (!open_) return;
  open_ = false;
  link_->send({HostLink::Sent::Kind::Close, net::Channel::Reliable, nullptr});
  // Events still waiting are thrown away, as poll() hands out nothing once open_ is false.
  net::TransportEvent drained;
  while (link_->poll(drained)) {
  }
}

bool HostTransport::poll(net::TransportEvent& out) { return open_ && link_->poll(out); }

}  // namespace server
