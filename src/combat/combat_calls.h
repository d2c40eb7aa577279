#pragma once
// The remote calls of the combat units, each declared once.

#include <cstdint>
#include <vector>

#include "net/remote_call.h"

namespace combat_calls {

// A shot, decided by the unit's owner and spawned by every peer from it:
// (muzzle x and z in tenths of a unit, heading in whole degrees, shot kind 0..15).
// Through the server to everyone, the sender included, so every peer spawns
// the same shots in the same order. The owner fires its unit; the master
// fires the bots it owns, and those whose owner has left.
inline constexpr net::RemoteCall<std::vector<int16_t>, int16_t, int32_t> kCmdShoot{
    "CmdShoot", net::CallTarget::AllViaServer, net::Sender::MasterOrOwner};

}  // namespace combat_calls
