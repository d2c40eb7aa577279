// What keeps its order across the room's ordering domains (server/domains.h).
#include "net/server/room.h"

namespace server {

using net::PeerNumber;

namespace {
// The marks of writers' last property writes, apart from objects' (view ids are below 2^31).
constexpr uint32_t kWriteMark = 0x80000000u;
uint32_t writeMark(PeerNumber writer) { return kWriteMark | static_cast<uint32_t>(writer); }
}  // namespace

// An object starts from the values its maker wrote before making it (a
// unit's health, its seat): it waits for the room's news as far as its
// maker's last write, not for what others wrote since.
Verdict Room::markWrite(PeerNumber sender, Verdict verdict, Outbox& out) const {
  if (verdict.ok()) markAll(writeMark(sender), out);
  return verdict;
}

void Room::fenceOnWrites(PeerNumber maker, net::Domain domain, Outbox& out, PeerNumber except) const {
  for (const auto& [number, p] : peers_)
    if (number != except) out.fence(p.conn, net::domainBit(net::kRoomDomain), net::domainBit(domain), writeMark(maker));
}

void Room::fenceAll(net::DomainSet waitOn, net::DomainSet holdBack, Outbox& out, PeerNumber except) const {
  if (waitOn == 0 || holdBack == 0) return;
  for (const auto& [number, p] : peers_)
    if (number != except) out.fence(p.conn, waitOn, holdBack);
}

void Room::fenceAll(const Wait& wait, net::Domain domain, Outbox& out, PeerNumber except) const {
  const net::DomainSet holdBack = net::domainBit(domain);
  for (const auto& [number, p] : peers_) {
    if (number == except) continue;
    if (wait.made) out.fence(p.conn, wait.made, holdBack, static_cast<uint32_t>(wait.object));
    if (wait.earlier) out.fence(p.conn, wait.earlier, holdBack);
  }
}

// Set after an object's instantiation or change of owner goes out: later
// fences wait for that message, not for all its sender sent after it.
void Room::markAll(int32_t object, Outbox& out, PeerNumber except) const {
  markAll(static_cast<uint32_t>(object), out, except);
}

void Room::markAll(uint32_t mark, Outbox& out, PeerNumber except) const {
  for (const auto& [number, p] : peers_)
    if (number != except) out.setMark(p.conn, mark);
}

void Room::forgetObjectOrder(int32_t objectViewId, Outbox& out) {
  if (objectOrder_.erase(objectViewId) == 0) return;
  for (const auto& [number, p] : peers_) out.forgetMark(p.conn, static_cast<uint32_t>(objectViewId));
}

// Each sender's domain keeps its own order; between senders, one object's
// order needs only this, so only this waits (and only where the earlier
// message has not arrived yet: the receiving end keeps the fence):
//  - whatever is sent about an object comes after its instantiation and
//    after the last change of its owner, whoever sent those (a call on an
//    object not made yet would be lost, a destroy before it would leave a
//    ghost, an owner-only call would be refused before the handover); it
//    waits for that message only, not for what its sender sent after it;
//  - a call comes after the last call of the same method on the same object
//    from another sender: a unit's death from the master and its revival
//    from its owner (each call of it flips the unit) must not cross. On a
//    scene view (pickup spawners, the match's seating) every call keeps one
//    order, whatever its method: the master places an object and anyone
//    may take it. Other kinds of call do not wait for each other: the
//    master's announcement of a death does not wait for the victim's shots.
Room::Wait Room::orderObject(int32_t viewId, const std::string* method, net::Domain domain) {
  Wait wait;
  wait.object = viewId;
  if (auto it = views_.find(viewId); it != views_.end() && it->second.objectViewId != 0) wait.object = it->second.objectViewId;
  else if (it == views_.end() && !net::isSceneViewId(viewId)) return wait;  // no such object: nothing to order
  ObjectOrder& order = objectOrder_[wait.object];
  auto other = [domain](int last) {
    return last >= 0 && last != domain ? net::domainBit(static_cast<net::Domain>(last)) : net::DomainSet{0};
  };
  wait.made = other(order.structure);
  if (!method) {
    order.structure = domain;
    return wait;
  }
  auto [slot, made] = order.calls.try_emplace(net::isSceneViewId(viewId) ? std::string() : *method, -1);
  wait.earlier = other(slot->second);
  slot->second = domain;
  return wait;
}

}  // namespace server
