#pragma once
// What the room client and the room server need from a transport, and nothing
// more: packets of bytes on channels, and connect / disconnect.
//
// A reliable channel never loses a packet and keeps order within its
// ordering domain; packets of different domains need not wait for each other,
// so a lost packet holds back only what travels in its own domain. Domain 0,
// the room domain, carries everything by default. The unreliable channel is
// sequenced: a packet may be lost, and one that arrives after a newer one is
// dropped.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "net/wire.h"

namespace net {

using Domain = uint8_t;
inline constexpr Domain kDomainCount = 16;
inline constexpr Domain kRoomDomain = 0;

// A set of domains, one bit each.
using DomainSet = uint16_t;
static_assert(kDomainCount <= 16, "a DomainSet holds one bit per domain");
inline constexpr DomainSet domainBit(Domain d) { return static_cast<DomainSet>(1u << d); }
inline constexpr DomainSet kAllDomains = static_cast<DomainSet>((1u << kDomainCount) - 1);

struct Channel {
  enum class Kind : uint8_t { Reliable, Unreliable };
  Kind kind = Kind::Reliable;
  Domain domain = kRoomDomain;  // reliable only; always 0 for the unreliable channel

  static const Channel Reliable;    // reliable, in the room domain
  static const Channel Unreliable;  // unreliable and sequenced
  static constexpr Channel reliable(Domain d) { return {Kind::Reliable, static_cast<Domain>(d % kDomainCount)}; }
  constexpr bool isReliable() const { return kind == Kind::Reliable; }
  bool operator==(const Channel&) const = default;
};
inline constexpr Channel Channel::Reliable{Channel::Kind::Reliable, kRoomDomain};
inline constexpr Channel Channel::Unreliable{Channel::Kind::Unreliable, kRoomDomain};

// Channel ids as a transport numbers them (ENet's channel ids): 0 the room
// domain, 1 the unreliable channel (as before domains), then domains 1.. .
inline constexpr uint8_t kChannelCount = 1 + kDomainCount;
inline constexpr uint8_t channelId(Channel c) {
  if (!c.isReliable()) return 1;
  return c.domain == kRoomDomain ? 0 : static_cast<uint8_t>(c.domain + 1);
}
inline constexpr Channel channelFromId(uint8_t id) {
  if (id == 1) return Channel::Unreliable;
  return id == 0 ? Channel::Reliable : Channel::reliable(static_cast<Domain>(id - 1));
}

// One encoded message; shared, so that a relay to twelve peers encodes once.
using Packet = std::shared_ptr<const Bytes>;
inline Packet makePacket(Bytes bytes) { return std::make_shared<const Bytes>(std::move(bytes)); }

struct TransportEvent {
  enum class Kind { Connected, Received, Disconnected };
  Kind kind = Kind::Received;
  Channel channel = Channel::Reliable;
  Packet packet;       // Received
  std::string reason;  // Disconnected
};

// A client's end of one connection to a room server.
class ClientTransport {
 public:
  virtual ~ClientTransport() = default;
  // Starts connecting; Connected (or Disconnected) comes through poll().
  virtual void open() = 0;
  virtual void send(Channel channel, Packet packet) = 0;
  // Closes the connection; no further events follow.
  virtual void close() = 0;
  // Non-blocking: takes the next event, if any.
  virtual bool poll(TransportEvent& out) = 0;
  // Drops this connection and opens one to `host` (empty: the same host) and
  // `port`, for a server that sends the client to another shard; Connected
  // follows as after open(). False when this transport cannot move.
  virtual bool moveTo(const std::string& /*host*/, uint16_t /*port*/) { return false; }
  // Whether what is sent is answered inside the send call itself (a server in
  // this process): the client then takes the answers at once instead of at
  // its next update.
  virtual bool deliversAtOnce() const { return false; }
};

using ConnectionId = uint32_t;

// What the server sends: a packet to one connection, or the order to drop it
// (after every packet already queued for it, unless `discardQueued`: a peer
// that takes in nothing would never get to the end of its queue).
//
// Or a fence (no packet, no disconnect, `holdBack` not empty): reliable
// packets sent to `to` after it, in the domains of `holdBack`, are delivered
// only after every reliable packet sent to `to` before it in the domains of
// `waitOn`. The receiving end holds what must wait (net/fence_packet.h), so a
// fence costs nothing when those packets are there already. The room server
// fences where one domain's news must come before another's (a joiner's
// snapshot before any call, a change of master before the new master's
// calls). A disconnect always comes after everything sent before it.
struct Outgoing {
  ConnectionId to = 0;
  Channel channel = Channel::Reliable;
  Packet packet;
  bool disconnect = false;
  bool discardQueued = false;
  DomainSet waitOn = 0;
  DomainSet holdBack = 0;
  // With a mark, a fence waits for the domains of `waitOn` only as far as
  // they had got when the mark was set: a mark item (no packet, `markAction`
  // Set) remembers that, for `to`, under `mark`; Forget lets it go. A fence
  // naming a mark that `to` does not have waits for nothing.
  enum class MarkAction : uint8_t { None, Set, Forget };
  uint32_t mark = 0;
  MarkAction markAction = MarkAction::None;

  bool isFence() const { return !packet && !disconnect && holdBack != 0; }
  bool isMark() const { return !packet && !disconnect && markAction != MarkAction::None; }
};

// The server side as a transport drives it. It knows connection ids and bytes,
// never sockets, so the same room logic runs behind ENet and behind the
// in-process loopback.
class PacketServer {
 public:
  virtual ~PacketServer() = default;
  // `address` names the other end's host (not its port), so that connections
  // from one machine or household can be counted together.
  virtual void connected(ConnectionId conn, const std::string& address) = 0;
  virtual void received(ConnectionId conn, Channel channel, std::span<const uint8_t> bytes) = 0;
  virtual void disconnected(ConnectionId conn) = 0;
  // What the transport holds for `conn` that the other end has not yet
  // acknowledged (queued or in flight), reported now and then.
  virtual void sendQueue(ConnectionId /*conn*/, size_t /*bytes*/) {}
  // A message of `bytes` has begun to arrive that is over the transport's cap;
  // the transport throws it away itself.
  virtual void oversized(ConnectionId /*conn*/, size_t /*bytes*/) {}
  // Advances the server's clock (seconds); called before each batch of input.
  virtual void tick(double now) = 0;
  // Everything to send since the last call, in order.
  virtual void takeOutgoing(std::vector<Outgoing>& out) = 0;
};

}  // namespace net
