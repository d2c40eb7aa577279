#include "server/enet_server.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>

#include "net/enet_support.h"
#include "net/fence_packet.h"
#include "net/protocol.h"
#include "server/enet_datagram.h"
#include "server/listen_failure.h"

namespace server {

namespace {

// The connection id rides in ENet's per-peer user pointer; 0 once the core let go.
net::ConnectionId idOf(const ENetPeer* peer) {
  return static_cast<net::ConnectionId>(reinterpret_cast<uintptr_t>(peer->data));
}

// ENet thins out unreliable packets whenever a round trip comes back slower
// than the last ones, reading it as congestion. A client's acknowledgements
// come once per frame, so an uneven frame looks like that on an idle link, and
// a tenth of the state streams went missing. Our unreliable traffic is a few
// small streams a second, so nothing is thinned; the setting also travels to
// the client's end, which covers the other direction.
void keepEveryUnreliablePacket(ENetPeer* peer) {
  constexpr enet_uint32 kNoDeceleration = 0;
  enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_ACCELERATION,
                               kNoDeceleration);
}

std::string hostOf(const ENetAddress& address) {
  char text[64] = {};
  if (enet_address_get_host_ip(&address, text, sizeof text) != 0) return "?";
  return text;
}

// Bytes a peer has not acknowledged yet: sent reliably and not confirmed
// (ENet keeps that sum), or waiting to go out. The wait is counted only up to
// `enough`, the most anyone asks about: an overloaded shard has long queues,
// and walking all of them made it slower still.
size_t unacknowledgedBytes(ENetPeer* peer, size_t enough) {
  size_t total = peer->reliableDataInTransit;
  const ENetList* waiting = &peer->outgoingCommands;
  for (ENetListIterator it = enet_list_begin(waiting); it != enet_list_end(waiting) && total <= enough;
       it = enet_list_next(it))
    total += reinterpret_cast<ENetOutgoingCommand*>(it)->fragmentLength;
  return total;
}

constexpr uint8_t kPongKind = net::kEventIndex<net::ev::Pong> + 1;

// ENet's intercept hook takes no context, so the server being serviced on
// this thread is named here for the length of one service call.
thread_local EnetServer* servicing = nullptr;

// The address to bind, from a dotted address or a host name; false with the
// reason. Our UDP library speaks IPv4 only, so an IPv6 address is named as such.
bool bindAddress(const std::string& host, ENetAddress& address, std::string& why) {
  if (host.find(':') != std::string::npos) {
    why = "cannot bind the IPv6 address " + host + ": this server listens on IPv4 only (0.0.0.0 or 127.0.0.1)";
    return false;
  }
  if (enet_address_set_host_ip(&address, host.c_str()) == 0 || enet_address_set_host(&address, host.c_str()) == 0)
    return true;
  why = "not an address or a known host name: " + host;
  return false;
}

// Why a socket could not be bound, from the error the bind left.
std::string bindFailure(const std::string& host, uint16_t port, int error) {
  const std::string where = host + ":" + std::to_string(port);
  const std::string why = listenFailure(error);
  return "cannot listen on " + where + (why.empty() ? std::string() : ": " + why);
}

}  // namespace

EnetServer::EnetServer(net::PacketServer& core, engine::Log& log) : core_(core), log_(log) {}

EnetServer::~EnetServer() {
  if (host_) enet_host_destroy(host_);
}

bool EnetServer::start(const std::string& host, uint16_t port, size_t maxConnections, size_t maxIncomingBytes,
                       size_t maxConnectionsPerAddress) {
  if (!net::startEnet()) {
    log_.error("network library did not start");
    return false;
  }
  ENetAddress address{};
  if (std::string why; !bindAddress(host, address, why)) {
    log_.error(why);
    return false;
  }
  address.port = port;
  const size_t peerCount = std::min<size_t>(maxConnections, ENET_PROTOCOL_MAXIMUM_PEER_ID);
  errno = 0;
  host_ = enet_host_create(&address, peerCount, net::kChannelCount, 0, 0);
  if (!host_) {
    log_.error(bindFailure(host, port, errno));
    return false;
  }
  // Incoming messages are held to their cap by the intercept, which can tell
  // the sender; ENet's own cap is what we may send.
  maxIncomingBytes_ = maxIncomingBytes;
  host_->maximumPacketSize = std::max(kMaxOutgoingBytes, maxIncomingBytes);
  host_->intercept = &EnetServer::interceptDatagram;
  // ENet refuses silently; the core tells the one over the address's cap why,
  // so ENet's own cap sits above it and only holds back a handshake flood.
  host_->duplicatePeers = std::min<size_t>(2 * maxConnectionsPerAddress, ENET_PROTOCOL_MAXIMUM_PEER_ID);
  // A busy machine can leave the thread off the core for some milliseconds;
  // ENet's 256 KB of socket buffer then overflows at a few hundred rooms and
  // the kernel drops what does not fit. The kernel caps what is asked for.
  enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, kSocketBufferBytes);
  enet_socket_set_option(host_->socket, ENET_SOCKOPT_SNDBUF, kSocketBufferBytes);
  ENetAddress bound{};
  enet_socket_get_address(host_->socket, &bound);
  port_ = bound.port;
  startedAt_ = enet_time_get();
  nextQueueReport_ = startedAt_;
  log_.info("listening on " + host + ":" + std::to_string(port_));
  return true;
}

double EnetServer::now() const { return static_cast<double>(enet_time_get() - startedAt_) / 1000.0; }

int EnetServer::interceptDatagram(ENetHost* host, ENetEvent*) {
  EnetServer* self = servicing;
  if (!self || self->host_ != host) return 0;
  const auto facts = readDatagram(host->receivedData, host->receivedDataLength);
  if (!facts || facts->largestMessage <= self->maxIncomingBytes_ || facts->peerIndex >= host->peerCount) return 0;
  ENetPeer* peer = &host->peers[facts->peerIndex];
  const bool fromThatPeer = peer->address.host == host->receivedAddress.host &&
                            peer->address.port == host->receivedAddress.port;
  if (!fromThatPeer) return 0;
  if (peer->state == ENET_PEER_STATE_CONNECTED) self->oversized_.push_back({peer, facts->largestMessage});
  return 1;  // taken: ENet never sets memory aside for the message
}

std::chrono::steady_clock::duration EnetServer::serviceTick(uint32_t tickMs) {
  if (!host_) return {};
  ENetEvent e;
  int got = 0;
  servicing = this;
  tickMs_ = tickMs;
  if (tickMs > 0) {
    // Every enet_host_service walks all peers, so the tick lets datagrams pile
    // up in the socket and then takes them in a few large batches, rather than
    // one walk per datagram.
    std::this_thread::sleep_until(tickStart_ + std::chrono::milliseconds(tickMs));
  } else {
    got = enet_host_service(host_, &e, waitMs(1));
  }
  tickStart_ = std::chrono::steady_clock::now();
  core_.tick(now());
  if (tickMs > 0) got = enet_host_service(host_, &e, 0);
  takeIn(e, got, std::max<std::chrono::steady_clock::duration>(kMinPassTime, std::chrono::milliseconds(tickMs)));
  // Where ENet doubled a wait, it is held to the cap; only slots in use are walked.
  for (const auto& [id, peer] : peers_) net::boundRetransmissionWaits(*peer);
  for (const auto& [peer, resetAt] : leaving_) net::boundRetransmissionWaits(*peer);
  servicing = nullptr;
  reportOversized();
  reportSendQueues();
  flushOutgoing();
  resetLingering(false);
  return std::chrono::steady_clock::now() - tickStart_;
}

namespace {

double clockMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

uint32_t EnetServer::waitMs(uint32_t longest) {
  double endMs = 0.0;
  if (!window_.earliestEnd(endMs)) return longest;
  const double left = endMs - clockMs();
  return left <= 0.0 ? 0u : std::min(longest, static_cast<uint32_t>(left));
}

// A call reads at most 256 datagrams; when they were all acknowledgements it
// reports no event, though more may wait in the socket. So the pass goes on
// while datagrams keep coming, not only while events do: stopping at the
// first quiet call left the rest for the next tick, and at a few hundred
// rooms the socket then overflowed. A pass that could go on for ever under
// steady traffic ends after `longest`, so replies still go out at least that
// often; it is as long as the tick, so a longer tick cannot leave more in the
// socket than one pass takes in.
void EnetServer::takeIn(ENetEvent& e, int got, std::chrono::steady_clock::duration longest) {
  int handled = 0;
  for (;;) {
    for (; got > 0 && handled < kMaxEventsPerTick; got = enet_host_check_events(host_, &e)) {
      handleEvent(e);
      ++handled;
    }
    if (handled >= kMaxEventsPerTick || std::chrono::steady_clock::now() - tickStart_ >= longest) break;
    const enet_uint32 datagramsBefore = host_->totalReceivedPackets;
    got = enet_host_service(host_, &e, 0);
    if (got <= 0 && host_->totalReceivedPackets == datagramsBefore) break;
  }
}

void EnetServer::handleEvent(const ENetEvent& e) {
  switch (e.type) {
    case ENET_EVENT_TYPE_CONNECT: {
      const net::ConnectionId id = nextId_++;
      e.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
      peers_[id] = e.peer;
      sentInDomain_.erase(e.peer);
      marks_.erase(e.peer);
      keepEveryUnreliablePacket(e.peer);
      core_.connected(id, hostOf(e.peer->address));
      break;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
      const net::ConnectionId id = idOf(e.peer);
      const net::Channel channel = net::channelFromId(e.channelID);
      if (id != 0 && peers_.count(id)) core_.received(id, channel, {e.packet->data, e.packet->dataLength});
      enet_packet_destroy(e.packet);
      break;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
      const net::ConnectionId id = idOf(e.peer);
      if (id != 0 && peers_.erase(id)) core_.disconnected(id);
      window_.forget(id);
      leaving_.erase(e.peer);
      sentInDomain_.erase(e.peer);
      marks_.erase(e.peer);
      e.peer->data = nullptr;
      break;
    }
    case ENET_EVENT_TYPE_NONE: break;
  }
}

void EnetServer::reportOversized() {
  std::vector<std::pair<ENetPeer*, size_t>> seen;
  seen.swap(oversized_);
  for (const auto& [peer, bytes] : seen) {
    const net::ConnectionId id = idOf(peer);
    if (id != 0 && peers_.count(id)) core_.oversized(id, bytes);
  }
}

void EnetServer::reportSendQueues() {
  const uint32_t now = enet_time_get();
  if (ENET_TIME_LESS(now, nextQueueReport_)) return;
  nextQueueReport_ = now + kQueueReportMs;
  std::vector<std::pair<net::ConnectionId, size_t>> queues;
  for (const auto& [id, peer] : peers_) queues.push_back({id, unacknowledgedBytes(peer, sendQueueCap_)});
  for (const auto& [id, bytes] : queues) core_.sendQueue(id, bytes);
}

// The core hands out one shared packet per fan-out, so consecutive sends of
// the same packet share one ENet packet too: ENet counts its references and
// frees it once the last receiver's copy is out. The fan-out holds a
// reference of its own while it lasts: a receiver dropped in its middle
// (its queue thrown away) would otherwise free the packet under the rest.
// With a send window, what goes to a peer is gathered instead (relay) and
// sent once the peer's window ends; `everything` sends all that waits.
void EnetServer::flushOutgoing(bool everything) {
  core_.takeOutgoing(outgoing_);
  std::vector<SendWindow::Packet> due;
  ENetPacket* shared = nullptr;
  const net::Bytes* sharedFrom = nullptr;
  net::Channel sharedChannel = net::Channel::Reliable;
  auto release = [&shared] {
    if (shared && --shared->referenceCount == 0) enet_packet_destroy(shared);
    shared = nullptr;
  };
  for (const net::Outgoing& o : outgoing_) {
    auto it = peers_.find(o.to);
    if (it == peers_.end()) continue;
    ENetPeer* peer = it->second;
    if (o.disconnect) {
      // The goodbye comes after everything gathered for the peer, unless that is thrown away.
      if (o.discardQueued) window_.forget(o.to);
      else window_.takeAll(o.to, due);
      sendGathered(due);
      peers_.erase(it);
      sentInDomain_.erase(peer);
      marks_.erase(peer);
      letGo(peer, o.discardQueued);
      continue;
    }
    if (o.isFence()) {
      sendFence(peer, o, due);
      continue;
    }
    if (o.isMark()) {
      if (o.markAction == net::Outgoing::MarkAction::Forget) marks_[peer].erase(o.mark);
      else marks_[peer][o.mark] = sentInDomain_[peer];
      continue;
    }
    if (!o.packet) continue;
    if (window_.windowMs() > 0) {
      relay(peer, o, due);
      // A pong goes at once, with what waits before it, so that the round
      // trip a client measures for its clock holds no wait of ours.
      if (!o.packet->empty() && o.packet->front() == kPongKind) window_.takeAll(o.to, due);
      continue;
    }
    if (o.packet.get() != sharedFrom || o.channel != sharedChannel) {
      release();
      const enet_uint32 flags = o.channel.isReliable() ? ENET_PACKET_FLAG_RELIABLE : 0;
      shared = enet_packet_create(o.packet->data(), o.packet->size(), flags);
      if (shared) ++shared->referenceCount;
      sharedFrom = o.packet.get();
      sharedChannel = o.channel;
    }
    uint8_t channel = net::channelId(o.channel);
    if (channel >= peer->channelCount) channel = net::channelId(net::Channel::Reliable);  // an older client: one order
    if (shared && enet_peer_send(peer, channel, shared) == 0 && o.channel.isReliable())
      ++sentInDomain_[peer][o.channel.domain];
  }
  release();
  outgoing_.clear();
  // What would wait past its window if it waited for the next pass goes now.
  if (everything) window_.takeAll(due);
  else window_.takeDue(clockMs() + std::max<uint32_t>(tickMs_, 1), due);
  sendGathered(due);
  enet_host_flush(host_);
}

namespace {

// The most one datagram to `peer` carries without ENet cutting the packet
// into fragments (its header and a fragment's, the largest command), with
// room beside it for two acknowledgements.
size_t datagramLimit(const ENetPeer* peer) {
  constexpr size_t kHeaders = sizeof(ENetProtocolHeader) + sizeof(ENetProtocolSendFragment);
  constexpr size_t kTwoAcknowledgements = 2 * sizeof(ENetProtocolAcknowledge);
  return peer->mtu > kHeaders + kTwoAcknowledgements + 64 ? peer->mtu - kHeaders - kTwoAcknowledgements : 64;
}

}  // namespace

void EnetServer::relay(ENetPeer* peer, const net::Outgoing& o, std::vector<SendWindow::Packet>& due) {
  uint8_t channel = net::channelId(o.channel);
  if (channel >= peer->channelCount) channel = net::channelId(net::Channel::Reliable);  // an older client: one order
  window_.add(o.to, channel, *o.packet, clockMs(), datagramLimit(peer), due);
  if (o.channel.isReliable()) ++sentInDomain_[peer][o.channel.domain];
}

void EnetServer::sendGathered(std::vector<SendWindow::Packet>& packets) {
  for (SendWindow::Packet& p : packets) {
    auto it = peers_.find(p.to);
    if (it == peers_.end()) continue;
    const bool reliable = net::channelFromId(p.channel).isReliable();
    ENetPacket* packet = enet_packet_create(p.bytes.data(), p.bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet && enet_peer_send(it->second, p.channel, packet) != 0) enet_packet_destroy(packet);
  }
  packets.clear();
}

// A fence travels as a packet of its own in each held-back domain, naming
// how many packets of each waited-on domain the client must have delivered
// first (net/fence_packet.h); the client holds what follows it. A client with
// fewer channels has every domain in one order and needs none.
void EnetServer::sendFence(ENetPeer* peer, const net::Outgoing& o, std::vector<SendWindow::Packet>& due) {
  if (peer->channelCount < net::kChannelCount) return;
  const std::array<uint32_t, net::kDomainCount>* counts = nullptr;
  if (o.mark != 0) {
    auto marks = marks_.find(peer);
    if (marks == marks_.end()) return;  // no such mark: nothing to wait for
    auto it = marks->second.find(o.mark);
    if (it == marks->second.end()) return;
    counts = &it->second;
  } else {
    auto it = sentInDomain_.find(peer);
    if (it == sentInDomain_.end()) return;  // nothing sent yet: nothing to wait for
    counts = &it->second;
  }
  for (net::Domain d = 0; d < net::kDomainCount; ++d) {
    if (!(o.holdBack & net::domainBit(d))) continue;
    net::FenceNeeds needs;
    for (net::Domain w = 0; w < net::kDomainCount; ++w)
      if (w != d && (o.waitOn & net::domainBit(w)) && (*counts)[w] > 0) needs.push_back({w, (*counts)[w]});
    if (needs.empty()) continue;
    const net::Bytes bytes = net::encodeFence(needs);
    const uint8_t channel = net::channelId(net::Channel::reliable(d));
    if (window_.windowMs() > 0) {
      window_.add(o.to, channel, bytes, clockMs(), datagramLimit(peer), due);  // in its place among the domain's messages
      continue;
    }
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (p && enet_peer_send(peer, channel, p) != 0) enet_packet_destroy(p);
  }
}

// The core has already let go of the connection. Its goodbye goes out after
// what is queued for it, unless the queue is the reason it goes; a peer that
// does not take in its goodbye soon is reset, so it holds nothing for long.
void EnetServer::letGo(ENetPeer* peer, bool discardQueued) {
  peer->data = nullptr;
  if (discardQueued) {
    enet_peer_disconnect_now(peer, 0);
    return;
  }
  enet_peer_disconnect_later(peer, 0);
  leaving_[peer] = enet_time_get() + kLeaveGraceMs;
}

void EnetServer::resetLingering(bool all) {
  const uint32_t now = enet_time_get();
  for (auto it = leaving_.begin(); it != leaving_.end();) {
    if (all || !ENET_TIME_LESS(now, it->second)) {
      enet_peer_reset(it->first);
      it = leaving_.erase(it);
    } else {
      ++it;
    }
  }
}

void EnetServer::shutdown(uint32_t timeoutMs) {
  if (!host_) return;
  flushOutgoing(true);
  // Whatever the core did not say goodbye to goes now, without a word.
  for (auto& [id, peer] : peers_) {
    peer->data = nullptr;
    enet_peer_disconnect(peer, 0);
    leaving_[peer] = enet_time_get() + timeoutMs;
    core_.disconnected(id);
  }
  peers_.clear();
  flushOutgoing(true);
  // Give the goodbyes a moment to be acknowledged. A peer that has not taken
  // its goodbye in by half time (its program busy, or gone) is sent the
  // disconnect itself, so that it hears the server went rather than timing
  // out; whatever does not answer at all times out on its side.
  const enet_uint32 start = enet_time_get();
  awaitLeavers(start + timeoutMs / 2);
  for (const auto& [peer, resetAt] : leaving_) enet_peer_disconnect(peer, 0);
  enet_host_flush(host_);
  awaitLeavers(start + timeoutMs);
  resetLingering(true);
}

void EnetServer::awaitLeavers(uint32_t deadline) {
  ENetEvent e;
  while (!leaving_.empty() && ENET_TIME_LESS(enet_time_get(), deadline) && enet_host_service(host_, &e, 10) >= 0) {
    if (e.type == ENET_EVENT_TYPE_DISCONNECT) leaving_.erase(e.peer);
    if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
  }
}

}  // namespace server
