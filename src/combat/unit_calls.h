#pragma once
// The remote calls of a combat unit, each declared once. They travel through
// the unit's own view.

#include "net/remote_call.h"

namespace unit_calls {

// The unit's five part indices: leg, shoulder, cockpit, weapon, back. Kept by
// the server for peers that join later; nobody but the peer that made the
// unit may choose how its machine looks.
inline constexpr net::RemoteCall<int32_t, int32_t, int32_t, int32_t, int32_t> kAssembleTorvane{
    "AssembleTorvane", net::CallTarget::AllBufferedViaServer, net::Sender::Creator};

// A death: the killer's view number cut to 16 bits, 0 for none, and its
// seat, -1 for none (a peer where the killer's unit has gone, or where its
// view number has come back for another unit, still tells the same killer);
// the level
// the master judged it at (0 on the owner's second call), so that every
// peer scatters the same orbs and tells the same level even when a level
// change of the victim crosses the death on the way; the moment it judged
// it at, in milliseconds of the shared clock, which with the unit's view
// names the death's orbs alike on every peer; and whether this is the
// owner's second call, a dead human leaving the match, which the call says
// itself: a death may name no killer too. The master that judged the
// killing hit runs it at once, and the server keeps it for peers that join
// while the dead unit is still about, so that they know it is dead; the
// owner's second call goes through the server. Nobody else may end a unit.
inline constexpr net::RemoteCall<int16_t, int16_t, int32_t, int32_t, bool> kRpcPlayerDead{
    "RpcPlayerDead", net::CallTarget::AllBuffered, net::Sender::MasterOrOwner};

}  // namespace unit_calls
