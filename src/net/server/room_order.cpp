// What keeps its order across the room's ordering domains (server/domains.h).
#include "net/server/room.h"

namespace server {

using net::PeerNumber;

void Room::fenceAll(net::DomainSet waitOn, net::DomainSet holdBack, Outbox& out, PeerNumber except) const {
  if (waitOn == 0 || holdBack == 0) return;
  for (const auto& [number, p] : peers_)
    if (number != except) out.fence(p.conn, waitOn, holdBack);
}

// Each sender's domain keeps its own order; between senders, one object's
// order needs only this, so only this waits (and only while the earlier
// message is unacknowledged: a fence on what has arrived holds nothing):
//  - whatever is sent about an object comes after its instantiation and
//    after the last change of its owner, whoever sent those (a call on an
//    object not made yet would be lost, a destroy before it would leave a
//    ghost, an owner-only call would be refused before the handover);
//  - a call comes after the last call of the same method on the same view
//    from another sender: a unit's death from the master and its revival
//    from its owner (each call of it flips the unit) must not cross. On a
//    scene view (pickup spawners, the match's seating) every call keeps one
//    order, whatever its method: the master places an object and anyone
//    may take it. Other kinds of call do not wait for each other: the
//    master's announcement of a death does not wait for the victim's shots.
// Returns the domains that what is sent now in `domain` must wait for.
net::DomainSet Room::orderObject(int32_t viewId, const std::string* method, net::Domain domain) {
  int32_t key = viewId;
  if (auto it = views_.find(viewId); it != views_.end() && it->second.objectViewId != 0) key = it->second.objectViewId;
  else if (it == views_.end() && !net::isSceneViewId(viewId)) return 0;  // no such object: nothing to order
  ObjectOrder& order = objectOrder_[key];
  net::DomainSet waitOn = 0;
  auto after = [&](int last) {
    if (last >= 0 && last != domain) waitOn |= net::domainBit(static_cast<net::Domain>(last));
  };
  after(order.structure);
  if (!method) {
    order.structure = domain;
    return waitOn;
  }
  auto [slot, made] = order.calls.try_emplace(net::isSceneViewId(viewId) ? std::string() : *method, -1);
  after(slot->second);
  slot->second = domain;
  return waitOn;
}

}  // namespace server
