#pragma once
// The remote calls of the combat units, each declared once.

#include <cstdint>
#include <vector>

#include "net/remote_call.h"

namespace combat_calls {

// A shot, decided by the unit's owner and spawned by every peer from it:
// (muzzle x and z in tenths of a unit, heading in whole degrees, shot kind 0..15).
// Through the server to everyone, the sender included, so every peer spawns
// the same shots in the same order. Only the unit's controller may send it;
// the receiver checks that itself (see shot_receiver.cpp), because a bot's
// controller becomes the master once the peer that made it has left.
inline constexpr net::RemoteCall<std::vector<int16_t>, int16_t, int32_t> kCmdShoot{
    "CmdShoot", net::CallTarget::AllViaServer, net::Sender::Anyone};

}  // namespace combat_calls
