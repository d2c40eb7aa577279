/*
 * Gathers messages per peer and channel into batches and hands finished packets to the caller's
 * `out`. `add` opens a peer's window and may push a full batch at once; `takeDue` and `takeAll`
 * end windows and push what is left. `waiting_` holds the live windows, while `opened_` queues
 * their ends and may keep stale entries. The queue stays sorted only while `nowMs` never goes back
 * between calls.
 */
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
    // Skips the leading byte, then `readVarint` moves `at` past the length. A 5-byte message with
    // a one-byte length sits in 7 bytes: 2 are erased and 5 stay.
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
  if (opened) {
    w.endsAtMs = nowMs + windowMs_;
    w.opening = ++openings_;
    opened_.push_back({w.endsAtMs, to, w.opening});
  }
  auto g = std::find_if(w.channels.begin(), w.channels.end(), [&](const Gathering& c) { return c.channel == channel; });
  if (g == w.channels.end()) g = w.channels.insert(w.channels.end(), Gathering{channel, 0, {}});
  const size_t entry = net::batchEntrySize(message.size());
  if (g->messages > 0 && g->bytes.size() + entry > packetLimit) close(to, *g, out);
  // The 1 is the batch's leading byte. Returning here leaves the window open, perhaps with an
  // empty gathering, which `close` skips.
  if (1 + entry > packetLimit) {
    // Too large for any batch: alone, after what came before it.
    out.push_back({to, channel, net::Bytes(message.begin(), message.end()), 1});
    return;
  }
  if (g->messages == 0) net::startBatch(g->bytes);
  net::appendToBatch(g->bytes, message);
  ++g->messages;
}

// The opening number tells a peer's present window from an earlier one that was taken or
// forgotten, whose entry is still queued.
bool SendWindow::current(const Opened& o) const {
  auto it = waiting_.find(o.to);
  return it != waiting_.end() && it->second.opening == o.opening;
}

void SendWindow::takeDue(double beforeMs, std::vector<Packet>& out) {
  while (!opened_.empty() && opened_.front().endsAtMs <= beforeMs) {
    const Opened o = opened_.front();
    opened_.pop_front();
    if (!current(o)) continue;
    auto it = waiting_.find(o.to);
    for (Gathering& g : it->second.channels) close(o.to, g, out);
    waiting_.erase(it);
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
  opened_.clear();
}

bool SendWindow::earliestEnd(double& endMs) {
  while (!opened_.empty() && !current(opened_.front())) opened_.pop_front();
  // Stale entries are gone by now, so the front is a live window's end.
  if (opened_.empty()) return false;
  endMs = opened_.front().endsAtMs;
  return true;
}

}  // namespace server
