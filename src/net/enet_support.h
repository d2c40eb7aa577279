#pragma once
// What our ENet client and server share: the library-wide start, and the
// bound on ENet's retransmission waits.

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace net {

// Safe to call from any number of places; only the first call does anything.
// False when ENet could not start.
bool startEnet();

// Holds every unacknowledged reliable command of every connected peer of
// `host` to RetransmissionPolicy's cap (net/retransmission.h). Called after
// each enet_host_service, which is where ENet doubles a command's wait when
// it times out; we cannot patch Debian's ENet, so the cap is applied to the
// public fields of its commands instead. ENet still notices a peer that has
// gone: see the definition.
void boundRetransmissionWaits(ENetHost* host);
// The same for one peer, for a server that knows which of its slots are in use
// and need not walk the others.
void boundRetransmissionWaits(ENetPeer& peer);

}  // namespace net
