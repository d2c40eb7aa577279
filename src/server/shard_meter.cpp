/*
 * Passes calls on to the inner server and counts messages on the way. Counts gather in pass_,
 * which is plain memory without atomics, until passDone() moves them to the registry's counters
 * and clears them; received(), takeOutgoing() and passDone() therefore have to run on one thread.
 * Reasons for drops and refusals are read from the encoded bytes of outgoing messages, so a change
 * to that encoding must be matched here.
 */
#include "server/shard_meter.h"

namespace server {

namespace {

// Service passes take from a few microseconds idle to milliseconds under load.
const std::vector<double> kPassBounds = {0.00005, 0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.1};

// A message's kind is its first byte: its position in the Event variant plus one.
template <class E>
constexpr uint8_t kindOf() {
  return static_cast<uint8_t>(net::kEventIndex<E> + 1);
}

}  // namespace

ShardMeter::ShardMeter(net::PacketServer& inner, MetricsRegistry& m, int shard)
    : inner_(inner),
      messagesIn_(m.counter("torvane_messages_in_total", "Messages received", {{"shard", std::to_string(shard)}})),
      bytesIn_(m.counter("torvane_bytes_in_total", "Message bytes received", {{"shard", std::to_string(shard)}})),
      messagesOut_(m.counter("torvane_messages_out_total", "Messages sent, one per receiver",
                             {{"shard", std::to_string(shard)}})),
      bytesOut_(m.counter("torvane_bytes_out_total", "Message bytes sent", {{"shard", std::to_string(shard)}})),
      passSeconds_(m.histogram("torvane_service_pass_seconds", "Time of one service pass", kPassBounds,
                               {{"shard", std::to_string(shard)}})),
      rooms_(m.gauge("torvane_rooms", "Rooms held", {{"shard", std::to_string(shard)}})),
      peers_(m.gauge("torvane_connections", "Connections served", {{"shard", std::to_string(shard)}})) {
  // A reason's numeric value is its place in the array, which lets countOutgoing() index by the
  // byte it reads. The array ends at the enum's Last, so a reason numbered after Last would get no
  // counter.
  for (size_t r = 0; r < dropped_.size(); ++r) {
    dropped_[r] = &m.counter("torvane_dropped_connections_total",
                             "Connections dropped for breaking the protocol or a cap, by reason",
                             {{"shard", std::to_string(shard)}, {"reason", net::dropReasonName(static_cast<net::DropReason>(r))}});
  }
  for (size_t r = 0; r < refused_.size(); ++r) {
    refused_[r] = &m.counter("torvane_refused_total", "Operations refused, by reason",
                             {{"shard", std::to_string(shard)}, {"reason", net::refusalName(static_cast<net::Refusal>(r))}});
  }
}

void ShardMeter::received(net::ConnectionId conn, net::Channel channel, std::span<const uint8_t> bytes) {
  // Counted before the inner server sees it, so a message that is then refused still counts as
  // received.
  ++pass_.messagesIn;
  pass_.bytesIn += bytes.size();
  inner_.received(conn, channel, bytes);
}

void ShardMeter::takeOutgoing(std::vector<net::Outgoing>& out) {
  // The caller's list may already hold messages, and only those appended here are counted: with 3
  // before and 5 after, indexes 3 and 4.
  const size_t before = out.size();
  inner_.takeOutgoing(out);
  for (size_t i = before; i < out.size(); ++i) countOutgoing(out[i]);
}

void ShardMeter::countOutgoing(const net::Outgoing& o) {
  // Leaving on an empty packet also makes reading b[0] below valid.
  if (o.disconnect || !o.packet || o.packet->empty()) return;
  const net::Bytes& b = *o.packet;
  ++pass_.messagesOut;
  pass_.bytesOut += b.size();
  // Dropped: kind, then the reason. A goodbye at shutdown is no offence.
  const auto shuttingDown = static_cast<uint8_t>(net::DropReason::ShuttingDown);
  // The size is checked before the reason byte is read, and the reason before it is used as an
  // index. A reason out of range still counts as a message and its bytes, but under no reason.
  if (b[0] == kindOf<net::ev::Dropped>() && b.size() > 1 && b[1] < dropped_.size() && b[1] != shuttingDown)
    ++pass_.dropped[b[1]];
  // Refused: kind, the operation's index, then the reason.
  if (b[0] == kindOf<net::ev::Refused>() && b.size() > 2 && b[2] < refused_.size()) ++pass_.refused[b[2]];
}

void ShardMeter::passDone(double seconds) {
  passSeconds_.observe(seconds);
  auto publish = [](Counter& c, uint64_t n) {
    // Reasons that did not occur in this pass cost no add on the shared counter.
    if (n) c.add(static_cast<double>(n));
  };
  publish(messagesIn_, pass_.messagesIn);
  publish(bytesIn_, pass_.bytesIn);
  publish(messagesOut_, pass_.messagesOut);
  publish(bytesOut_, pass_.bytesOut);
  for (size_t r = 0; r < dropped_.size(); ++r) publish(*dropped_[r], pass_.dropped[r]);
  for (size_t r = 0; r < refused_.size(); ++r) publish(*refused_[r], pass_.refused[r]);
  // Without this reset every pass would add the earlier ones again: 10 messages and then 5 would
  // come out as 10 + 15.
  pass_ = {};
}

void ShardMeter::setLoad(size_t rooms, size_t connections) {
  // Gauges are set rather than added to, since these are current totals and not changes.
  rooms_.set(static_cast<double>(rooms));
  peers_.set(static_cast<double>(connections));
}

}  // namespace server
