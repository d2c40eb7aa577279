#pragma once
// The remote calls of the connection object, each declared once.

#include "net/remote_call.h"

namespace connection_calls {

// The master tells a peer which seat it has: (the peer, its seat).
inline constexpr net::RemoteCall<net::PeerRef, int32_t> kSpawnPrefab{"spawnPrefab", net::CallTarget::Peer,
                                                                     net::Sender::Master};

}  // namespace connection_calls
