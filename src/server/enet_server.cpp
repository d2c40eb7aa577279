#include "server/enet_server.h"

#include <enet/enet.h>

#include <algorithm>
#include <thread>
#include <cstdint>

#include "net/enet_support.h"

namespace server {

namespace {
// The connection id rides in ENet's per-peer user pointer.
net::ConnectionId idOf(const ENetPeer* peer) {
  return static_cast<net::ConnectionId>(reinterpret_cast<uintptr_t>(peer->data));
}
}  // namespace

EnetServer::EnetServer(net::PacketServer& core, engine::Log& log) : core_(core), log_(log) {}

EnetServer::~EnetServer() {
  if (host_) enet_host_destroy(host_);
}

bool EnetServer::start(const std::string& host, uint16_t port, size_t maxConnections, size_t maxPacketBytes) {
  if (!net::startEnet()) {
    log_.error("network library did not start");
    return false;
  }
  ENetAddress address{};
  if (enet_address_set_host_ip(&address, host.c_str()) != 0) {
    log_.error("not an address: " + host);
    return false;
  }
  address.port = port;
  const size_t peerCount = std::min<size_t>(maxConnections, ENET_PROTOCOL_MAXIMUM_PEER_ID);
  host_ = enet_host_create(&address, peerCount, net::kChannelCount, 0, 0);
  if (!host_) {
    log_.error("cannot listen on " + host + ":" + std::to_string(port));
    return false;
  }
  // Anything bigger than the core accepts is refused by ENet before it is reassembled.
  host_->maximumPacketSize = maxPacketBytes;
  // A busy machine can leave the thread off the core for some milliseconds;
  // ENet's 256 KB of socket buffer then overflows at a few hundred rooms and
  // the kernel drops what does not fit. The kernel caps what is asked for.
  enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, kSocketBufferBytes);
  enet_socket_set_option(host_->socket, ENET_SOCKOPT_SNDBUF, kSocketBufferBytes);
  ENetAddress bound{};
  enet_socket_get_address(host_->socket, &bound);
  port_ = bound.port;
  startedAt_ = enet_time_get();
  log_.info("listening on " + host + ":" + std::to_string(port_));
  return true;
}

double EnetServer::now() const { return static_cast<double>(enet_time_get() - startedAt_) / 1000.0; }

std::chrono::steady_clock::duration EnetServer::serviceTick(uint32_t tickMs) {
  if (!host_) return {};
  ENetEvent e;
  int got = 0;
  if (tickMs > 0) {
    // Every enet_host_service walks all peers, so the tick lets datagrams pile
    // up in the socket and then takes them in a few large batches, rather than
    // one walk per datagram.
    std::this_thread::sleep_until(tickStart_ + std::chrono::milliseconds(tickMs));
  } else {
    got = enet_host_service(host_, &e, 1);
  }
  tickStart_ = std::chrono::steady_clock::now();
  core_.tick(now());
  if (tickMs > 0) got = enet_host_service(host_, &e, 0);
  // A call reads at most 256 datagrams; when they were all acknowledgements
  // it reports no event, though more may wait in the socket. So the pass goes
  // on while datagrams keep coming, not only while events do: stopping at
  // the first quiet call left the rest for the next tick, and at a few
  // hundred rooms the socket then overflowed. A pass that could go on for
  // ever under steady traffic ends after kMaxPassTime, so replies still go
  // out at least that often.
  int handled = 0;
  for (;;) {
    for (; got > 0 && handled < kMaxEventsPerTick; got = enet_host_check_events(host_, &e)) {
      handleEvent(e);
      ++handled;
    }
    if (handled >= kMaxEventsPerTick || std::chrono::steady_clock::now() - tickStart_ >= kMaxPassTime) break;
    const enet_uint32 datagramsBefore = host_->totalReceivedPackets;
    got = enet_host_service(host_, &e, 0);
    if (got <= 0 && host_->totalReceivedPackets == datagramsBefore) break;
  }
  flushOutgoing();
  return std::chrono::steady_clock::now() - tickStart_;
}

void EnetServer::handleEvent(const ENetEvent& e) {
  switch (e.type) {
    case ENET_EVENT_TYPE_CONNECT: {
      const net::ConnectionId id = nextId_++;
      e.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
      peers_[id] = e.peer;
      core_.connected(id);
      break;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
      const net::ConnectionId id = idOf(e.peer);
      const net::Channel channel = e.channelID == 1 ? net::Channel::Unreliable : net::Channel::Reliable;
      if (peers_.count(id)) core_.received(id, channel, {e.packet->data, e.packet->dataLength});
      enet_packet_destroy(e.packet);
      break;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
      const net::ConnectionId id = idOf(e.peer);
      if (peers_.erase(id)) core_.disconnected(id);
      e.peer->data = nullptr;
      break;
    }
    case ENET_EVENT_TYPE_NONE: break;
  }
}

// The core hands out one shared packet per fan-out, so consecutive sends of
// the same packet share one ENet packet too: ENet counts its references and
// frees it once the last receiver's copy is out.
void EnetServer::flushOutgoing() {
  core_.takeOutgoing(outgoing_);
  ENetPacket* shared = nullptr;
  const net::Bytes* sharedFrom = nullptr;
  net::Channel sharedChannel = net::Channel::Reliable;
  auto release = [&shared] {
    if (shared && shared->referenceCount == 0) enet_packet_destroy(shared);
    shared = nullptr;
  };
  for (const net::Outgoing& o : outgoing_) {
    auto it = peers_.find(o.to);
    if (it == peers_.end()) continue;
    if (o.disconnect) {
      // After what is queued for it; the core has already let go of it.
      enet_peer_disconnect_later(it->second, 0);
      it->second->data = nullptr;
      peers_.erase(it);
      continue;
    }
    if (o.packet.get() != sharedFrom || o.channel != sharedChannel) {
      release();
      const enet_uint32 flags = o.channel == net::Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
      shared = enet_packet_create(o.packet->data(), o.packet->size(), flags);
      sharedFrom = o.packet.get();
      sharedChannel = o.channel;
    }
    if (shared) enet_peer_send(it->second, static_cast<enet_uint8>(o.channel), shared);
  }
  release();
  outgoing_.clear();
  enet_host_flush(host_);
}

void EnetServer::shutdown(uint32_t timeoutMs) {
  if (!host_) return;
  for (auto& [id, peer] : peers_) {
    enet_peer_disconnect(peer, 0);
    core_.disconnected(id);
  }
  flushOutgoing();
  // Give the goodbyes a moment to go out; whatever does not answer times out on its side.
  ENetEvent e;
  const enet_uint32 deadline = enet_time_get() + timeoutMs;
  while (!peers_.empty() && enet_time_get() < deadline && enet_host_service(host_, &e, 10) >= 0) {
    if (e.type == ENET_EVENT_TYPE_DISCONNECT) peers_.erase(idOf(e.peer));
    if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
  }
  peers_.clear();
}

}  // namespace server
