#include "server/send_window.h"

#include <algorithm>

#include "net/batch_packet.h"

namespace server {

// A packet of one message goes as that message, without the batch's framing.
void SendWindow::close(net::ConnectionId to, Gathering& g, std::vector<Packet>& out) {
  if (g.messages == 0) return;
  Packet p{to, g.channel, std::move(g.bytes), g.messages};
  if (p.messages == 1) {
    size_t at = 1;
    const size_t length = *net::readVarint(p.bytes, at);
    p.bytes.erase(p.bytes.begin(), p.bytes.begin() + static_cast<std::ptrdiff_t>(at));
    p.bytes.resize(length);
  }
  out.push_back(std::move(p));
  g.bytes = {};
  g.messages = 0;
}

void SendWindow::add(net::ConnectionId to, uint8_t channel, std::span<const uint8_t> message, double nowMs,
                     size_t packetLimit, std::vector<Packet>& out) {
  auto [it, opened] = waiting_.try_emplace(to);
  Waiting& w = it->second;
  if (opened) w.endsAtMs = nowMs + windowMs_;
  auto g = std::find_if(w.channels.begin(), w.channels.end(), [&](const Gathering& c) { return c.channel == channel; });
  if (g == w.channels.end()) g = w.channels.insert(w.channels.end(), Gathering{channel, 0, {}});
  const size_t entry = net::batchEntrySize(message.size());
  if (g->messages > 0 && g->bytes.size() + entry > packetLimit) close(to, *g, out);
  if (1 + entry > packetLimit) {
    // Too large for any batch: alone, after what came before it.
    out.push_back({to, channel, net::Bytes(message.begin(), message.end()), 1});
    return;
  }
  if (g->messages == 0) net::startBatch(g->bytes);
  net::appendToBatch(g->bytes, message);
  ++g->messages;
}

void SendWindow::takeDue(double beforeMs, std::vector<Packet>& out) {
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (it->second.endsAtMs > beforeMs) {
      ++it;
      continue;
    }
    for (Gathering& g : it->second.channels) close(it->first, g, out);
    it = waiting_.erase(it);
  }
}

void SendWindow::takeAll(net::ConnectionId to, std::vector<Packet>& out) {
  auto it = waiting_.find(to);
  if (it == waiting_.end()) return;
  for (Gathering& g : it->second.channels) close(to, g, out);
  waiting_.erase(it);
}

void SendWindow::takeAll(std::vector<Packet>& out) {
  for (auto& [to, w] : waiting_)
    for (Gathering& g : w.channels) close(to, g, out);
  waiting_.clear();
}

bool SendWindow::earliestEnd(double& endMs) const {
  bool any = false;
  for (const auto& [to, w] : waiting_) {
    if (!any || w.endsAtMs < endMs) endMs = w.endsAtMs;
    any = true;
  }
  return any;
}

}  // namespace server
