/*
 * Encodes events into packets that many receivers can share, giving null on failure, which
 * Outbox::send skips, and hands queued items over in order.
 */
#include "net/server/outbox.h"

namespace server {

net::Packet Outbox::encode(const net::Event& event) {
  net::Bytes bytes;
  if (!net::encode(event, bytes)) return nullptr;
  return net::makePacket(std::move(bytes));
}

net::Packet Outbox::encodeCompact(const net::ev::Stream& stream) {
  net::Bytes bytes;
  if (!net::encodeCompact(stream, bytes)) return nullptr;
  return net::makePacket(std::move(bytes));
}

void Outbox::takeAll(std::vector<net::Outgoing>& out) {
  if (out.empty()) {
    // The caller's empty vector becomes the new queue.
    out.swap(items_);
  } else {
    out.insert(out.end(), items_.begin(), items_.end());
  }
  items_.clear();
}

}  // namespace server
