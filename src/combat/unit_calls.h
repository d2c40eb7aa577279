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

// A death: the killer's view number cut to 16 bits, 0 for none. The master
// that judged the killing hit runs it at once; the owner's second call, when
// a dead human leaves, goes through the server. Nobody else may end a unit.
inline constexpr net::RemoteCall<int16_t> kRpcPlayerDead{"RpcPlayerDead", net::CallTarget::All,
                                                         net::Sender::MasterOrOwner};

}  // namespace unit_calls
