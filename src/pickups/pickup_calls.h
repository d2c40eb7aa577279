#pragma once
// The remote calls of a pickup spawner, each declared once. They travel on
// the spawner's own scene view; those of the orbs, on the orb judge's.

#include <glm/vec3.hpp>

#include "net/remote_call.h"

namespace pickup_calls {

// Place the template of this index on the spawner: (index).
inline constexpr net::RemoteCall<int32_t> kInstantiate{"Instantiate", net::CallTarget::All, net::Sender::Master};
// An entering peer learns when the next object is due: (shared-clock time).
inline constexpr net::RemoteCall<float> kSetRespawn{"SetRespawn", net::CallTarget::Peer, net::Sender::Master};
// The placed object was used, as the master that granted it says.
inline constexpr net::RemoteCall<> kDestroy{"Destroy", net::CallTarget::All, net::Sender::Master};
// A carried object goes back onto its spawner.
inline constexpr net::RemoteCall<> kReturn{"Return", net::CallTarget::All, net::Sender::Master};
// A unit takes the object along, or lets it fall: (the unit's view id) and
// (where it fell). Only the master decides who carries what.
inline constexpr net::RemoteCall<int16_t> kPickup{"Pickup", net::CallTarget::All, net::Sender::Master};
inline constexpr net::RemoteCall<glm::vec3> kDrop{"Drop", net::CallTarget::All, net::Sender::Master};

// A unit touched the sender's copy of an orb: (the orb's source, moment and
// index, the unit's view), to the master. Every peer that sees a touch
// claims, so anyone may.
inline constexpr net::RemoteCall<int32_t, int32_t, int32_t, int32_t> kClaimOrb{"ClaimOrb", net::CallTarget::Peer,
                                                                               net::Sender::Anyone};
// The master granted the orb to that unit: every peer collects its copy
// towards it. One granted just before the role moved still holds, since its
// value was added.
inline constexpr net::RemoteCall<int32_t, int32_t, int32_t, int32_t> kOrbTaken{"OrbTaken", net::CallTarget::All,
                                                                               net::Sender::RecentMaster};

}  // namespace pickup_calls
