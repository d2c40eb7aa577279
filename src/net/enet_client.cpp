#include "net/enet_client.h"

#include <algorithm>

#include <enet/enet.h>

#include "net/batch_packet.h"
#include "net/enet_support.h"

namespace net {

EnetClientTransport::EnetClientTransport(std::string host, uint16_t port) : host_(std::move(host)), port_(port) {}

EnetClientTransport::~EnetClientTransport() { close(); }

void EnetClientTransport::fail(std::string reason) {
  TransportEvent e;
  e.kind = TransportEvent::Kind::Disconnected;
  e.reason = std::move(reason);
  pending_.push_back(std::move(e));
  if (enet_) enet_host_destroy(enet_);
  enet_ = nullptr;
  peer_ = nullptr;
  connected_ = false;
}

void EnetClientTransport::open() {
  close();
  fences_.clear();
  if (!startEnet()) return fail("network library did not start");
  enet_ = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
  if (!enet_) return fail("cannot open a socket");
  enet_->maximumPacketSize = kMaxIncomingBytes;
  ENetAddress address{};
  if (enet_address_set_host(&address, host_.c_str()) != 0) return fail("unknown host " + host_);
  address.port = port_;
  peer_ = enet_host_connect(enet_, &address, kChannelCount, 0);
  if (!peer_) return fail("cannot connect");
  // A server that does not answer is known to be gone after this, not after ENet's half a minute.
  enet_peer_timeout(peer_, 0, 0, kConnectTimeoutMs);
  enet_host_flush(enet_);
}

// ENet keeps reliable packets in order per channel, so each ordering domain
// has an ENet channel of its own; the unreliable one is ENet's plain
// unreliable mode, which is sequenced: late packets are dropped.
void EnetClientTransport::send(Channel channel, Packet packet) {
  if (!peer_ || !connected_ || !packet) return;
  const enet_uint32 flags = channel.isReliable() ? ENET_PACKET_FLAG_RELIABLE : 0;
  ENetPacket* p = enet_packet_create(packet->data(), packet->size(), flags);
  uint8_t id = channelId(channel);
  if (id >= peer_->channelCount) id = channelId(Channel::Reliable);  // a server with fewer channels: one order for all
  if (p && enet_peer_send(peer_, id, p) != 0) enet_packet_destroy(p);
  enet_host_flush(enet_);
}

// The polite goodbye waits until everything queued is acknowledged, which
// takes a round trip and more on a phone's link; a wait of a fixed 300 ms cut
// it short there, and the server kept the leaver (and its seat) until ENet's
// own time-out, tens of seconds later.
uint32_t EnetClientTransport::goodbyeWaitMs(uint32_t roundTripMs, uint32_t roundTripVarianceMs) {
  const uint32_t crossings = 3 * (roundTripMs + 4 * roundTripVarianceMs);
  return std::clamp(crossings, kGoodbyeMs, kLongestGoodbyeMs);
}

void EnetClientTransport::close() {
  if (peer_ && connected_) {
    // A polite goodbye goes out after everything already queued; a hard one
    // would make the server throw away what it had received but not yet
    // handed over, such as the last call before leaving.
    enet_peer_disconnect_later(peer_, 0);
    ENetEvent e;
    const enet_uint32 deadline = enet_time_get() + goodbyeWaitMs(peer_->roundTripTime, peer_->roundTripTimeVariance);
    bool acknowledged = false;
    while (!acknowledged && enet_time_get() < deadline && enet_host_service(enet_, &e, 10) >= 0) {
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
      acknowledged = e.type == ENET_EVENT_TYPE_DISCONNECT;
      if (!acknowledged) boundRetransmissionWaits(enet_);
    }
    // Out of time: the server is still told, once and without waiting, so
    // that it does not hold the seat until its time-out.
    if (!acknowledged) enet_peer_disconnect_now(peer_, 0);
  }
  if (enet_) enet_host_destroy(enet_);
  enet_ = nullptr;
  peer_ = nullptr;
  connected_ = false;
  pending_.clear();
  fences_.clear();
}

// Nothing is in flight to the old shard that matters (the client was only
// asking for a room), so it is dropped without waiting for a goodbye.
bool EnetClientTransport::moveTo(const std::string& host, uint16_t port) {
  if (peer_) enet_peer_disconnect_now(peer_, 0);
  if (enet_) enet_host_flush(enet_);
  peer_ = nullptr;
  connected_ = false;
  if (enet_) enet_host_destroy(enet_);
  enet_ = nullptr;
  pending_.clear();
  fences_.clear();
  if (!host.empty()) host_ = host;
  port_ = port;
  open();
  return true;
}

// A batch (net/batch_packet.h) is the messages of one send window: each goes
// on as if it had come alone. One that cannot be read is dropped whole.
void EnetClientTransport::take(Channel channel, std::span<const uint8_t> bytes) {
  if (!isBatchPacket(bytes)) return deliver(channel, makePacket(Bytes(bytes.begin(), bytes.end())));
  const auto messages = splitBatch(bytes);
  if (!messages) return;
  for (std::span<const uint8_t> m : *messages) deliver(channel, makePacket(Bytes(m.begin(), m.end())));
}

void EnetClientTransport::deliver(Channel channel, Packet packet) {
  if (!channel.isReliable()) {
    pending_.push_back({TransportEvent::Kind::Received, channel, std::move(packet), {}});
    return;
  }
  // Reliable packets pass through the fences the server put between domains.
  fences_.receive(channel.domain, std::move(packet));
  fences_.release([this](Domain domain, Packet released) {
    pending_.push_back({TransportEvent::Kind::Received, Channel::reliable(domain), std::move(released), {}});
  });
}

bool EnetClientTransport::poll(TransportEvent& out) {
  while (pending_.empty() && enet_) {
    ENetEvent e;
    const int got = enet_host_service(enet_, &e, 0);
    if (enet_) boundRetransmissionWaits(enet_);  // where ENet doubled a wait, it is held to the cap
    if (got <= 0) break;
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT:
        connected_ = true;
        enet_peer_timeout(peer_, 0, 0, 0);  // ENet's own, more patient timeouts once connected
        pending_.push_back({TransportEvent::Kind::Connected, Channel::Reliable, nullptr, {}});
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        take(channelFromId(e.channelID), {e.packet->data, e.packet->dataLength});
        enet_packet_destroy(e.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        peer_ = nullptr;  // ENet has already released it
        fail(connected_ ? "connection lost" : "server unreachable");
        break;
      case ENET_EVENT_TYPE_NONE: break;
    }
  }
  if (pending_.empty()) return false;
  out = std::move(pending_.front());
  pending_.pop_front();
  return true;
}

}  // namespace net
