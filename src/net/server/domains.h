#pragma once
// Which reliable ordering domain the room server sends each thing in, so that
// a lost packet holds back only what must come after it.
//
// The room domain (0) carries all room state and everything about the
// connection: replies, refusals, joins and the joiner's snapshot with what the
// room kept, peers entering and leaving, master changes, room and peer
// properties (a writer's echo logic relies on property changes keeping one
// order), scene loads. Each sending peer has a domain of its own for its
// relayed calls, instantiations, destroys and ownership changes, so what one
// peer sends stays in its order (an object's calls after its instantiation,
// a destroy after it) and one peer's lost call holds back nobody else's. With
// more peers than domains, peers share one (their traffic only waits longer).
//
// Where one domain's news must come first, the room sends a fence
// (net::Outgoing): the joiner's snapshot and kept objects before anything
// else; a peer's arrival before what it sends; a scene load and a change of
// master before anything sent after them; and, between senders, what one
// object's order needs (Room::orderObject).

#include "net/protocol.h"
#include "net/transport.h"

namespace server {

inline constexpr net::DomainSet kSenderDomains = net::kAllDomains & ~net::domainBit(net::kRoomDomain);

// The domain of what peer `sender` sends about objects and calls; the room
// domain for the server itself (0).
inline net::Domain senderDomain(net::PeerNumber sender) {
  if (sender <= 0) return net::kRoomDomain;
  return static_cast<net::Domain>(1 + (sender - 1) % (net::kDomainCount - 1));
}
inline net::Channel senderChannel(net::PeerNumber sender) { return net::Channel::reliable(senderDomain(sender)); }

}  // namespace server
