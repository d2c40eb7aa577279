#pragma once
// The remote calls of the connection subsystem, each declared once.

#include "net/remote_call.h"

namespace connection_calls {

// The master tells a peer which seat it has: (the peer, its seat). One sent
// just before the role moved still seats the peer.
inline constexpr net::RemoteCall<net::PeerRef, int32_t> kSpawnPrefab{"spawnPrefab", net::CallTarget::Peer,
                                                                     net::Sender::RecentMaster};

// The master is still there: sent through each human unit's view, twice a
// second, to the peer after the master. Only the master's pings count, or
// any peer could keep a hung master in its role.
inline constexpr net::RemoteCall<> kCheckNetworkLag{"CheckNetworkLag", net::CallTarget::Peer, net::Sender::Master};

}  // namespace connection_calls
