#pragma once
// What the room client and the room server need from a transport, and nothing
// more: packets of bytes on two channels, and connect / disconnect.
//
// Channel 0 is reliable and ordered (operations, calls, properties); channel 1
// is unreliable and sequenced (state streams): a packet may be lost, and one
// that arrives after a newer one is dropped.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "net/wire.h"

namespace net {

enum class Channel : uint8_t { Reliable = 0, Unreliable = 1 };
inline constexpr uint8_t kChannelCount = 2;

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
struct Outgoing {
  ConnectionId to = 0;
  Channel channel = Channel::Reliable;
  Packet packet;
  bool disconnect = false;
  bool discardQueued = false;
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
