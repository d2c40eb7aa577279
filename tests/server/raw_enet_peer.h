#pragma once
// One connection to a room server over ENet on 127.0.0.1 that the test
// drives by hand, message by message, as a hostile client would: it can send
// anything, and it can stop taking in (and so acknowledging) what it is sent.

#include <enet/enet.h>

#include <string>
#include <vector>

#include "net/batch_packet.h"
#include "net/enet_support.h"
#include "net/protocol.h"
#include "net/transport.h"

namespace server::testing {

class RawEnetPeer {
 public:
  explicit RawEnetPeer(uint16_t port) {
    net::startEnet();
    host_ = enet_host_create(nullptr, 1, net::kChannelCount, 0, 0);
    if (!host_) return;
    host_->maximumPacketSize = 1024 * 1024;
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    peer_ = enet_host_connect(host_, &address, net::kChannelCount, 0);
  }
  ~RawEnetPeer() {
    if (host_) enet_host_destroy(host_);
  }
  RawEnetPeer(const RawEnetPeer&) = delete;
  RawEnetPeer& operator=(const RawEnetPeer&) = delete;

  bool connected() const { return connected_; }
  bool disconnected() const { return disconnected_; }
  std::vector<net::Event> events;  // everything the server sent, in order

  void send(const net::Operation& op, net::Channel channel = net::Channel::Reliable) {
    net::Bytes bytes;
    net::encode(op, bytes);
    sendBytes(bytes, channel);
  }
  void sendBytes(const net::Bytes& bytes, net::Channel channel = net::Channel::Reliable) {
    if (!peer_ || disconnected_) return;
    const enet_uint32 flags = channel.isReliable() ? ENET_PACKET_FLAG_RELIABLE : 0;
    enet_peer_send(peer_, net::channelId(channel), enet_packet_create(bytes.data(), bytes.size(), flags));
    enet_host_flush(host_);
  }
  // Says goodbye, as a client that leaves does; service() sees it through.
  void leave() {
    if (!peer_ || disconnected_) return;
    enet_peer_disconnect(peer_, 0);
    enet_host_flush(host_);
  }
  // Takes in what arrived (and so acknowledges it), without waiting.
  void service() {
    if (!host_) return;
    ENetEvent e;
    while (enet_host_service(host_, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) connected_ = true;
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) disconnected_ = true;
      if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
      const std::span<const uint8_t> bytes(e.packet->data, e.packet->dataLength);
      for (std::span<const uint8_t> message : messagesOf(bytes)) {
        net::Event ev;
        if (net::decode(message, ev)) events.push_back(std::move(ev));
      }
      enet_packet_destroy(e.packet);
    }
  }
  template <class E>
  const E* last() const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (auto* e = std::get_if<E>(&*it)) return e;
    return nullptr;
  }

 private:
  // A packet the server gathered holds many messages; others hold one.
  static std::vector<std::span<const uint8_t>> messagesOf(std::span<const uint8_t> bytes) {
    if (!net::isBatchPacket(bytes)) return {bytes};
    return net::splitBatch(bytes).value_or(std::vector<std::span<const uint8_t>>{});
  }
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  bool connected_ = false, disconnected_ = false;
};

}  // namespace server::testing
