// A room's objects, views and calls: relaying, keeping for late joiners, and
// the rights of owners and the master over them.
#include <algorithm>

#include "net/server/room.h"

namespace server {

using net::CallTarget;
using net::PeerNumber;

Verdict Room::remoteCall(PeerNumber sender, const net::op::RemoteCall& op, Outbox& out) {
  if (Verdict v = checkCaller(sender, op.call.method); !v.ok()) return v;
  const RoomPeer* target = nullptr;
  if (op.target == CallTarget::Peer) {
    target = peer(op.targetPeer);
    if (!target) return Verdict::refuse(net::Refusal::UnknownPeer, op.call.method);
  }
  const net::Packet packet = Outbox::encode(net::ev::Call{sender, op.call, callsAsMaster(sender)});
  if (!packet) return Verdict::dropSender(net::DropReason::Malformed, "call cannot be relayed");
  if (net::callTargetIsBuffered(op.target)) {
    const std::string& writer = peers_.at(sender).address;
    if (Verdict v = checkKeep(writer, packet->size()); !v.ok()) return v;
    buffer_.add({BufferedEntry::Kind::Call, sender, writer, op.call.viewId, {}, packet});
    recharge();
  }
  // A call to one peer is a word between two peers (the master seating a
  // newcomer, its watchdog's ping, what a newcomer must be told): it keeps
  // its place among the room's news, after the writes its sender made before.
  noteSeat(sender, op);
  const net::Channel channel = target ? net::Channel::Reliable : senderChannel(sender);
  const Wait wait = orderObject(op.call.viewId, &op.call.method, channel.domain);
  if (target) {
    const net::DomainSet holdBack = net::domainBit(channel.domain);
    out.fence(target->conn, wait.made, holdBack, static_cast<uint32_t>(wait.object));
    out.fence(target->conn, wait.earlier, holdBack);
    out.send(target->conn, channel, packet);
  } else {
    const PeerNumber except = net::callTargetEchoesToSender(op.target) ? 0 : sender;
    fenceAll(wait, channel.domain, out, except);
    sendToAll(packet, channel, out, except);
  }
  return Verdict::done();
}

Verdict Room::removeBufferedCalls(PeerNumber sender, const net::op::RemoveBufferedCalls& op) {
  auto it = views_.find(op.viewId);
  const PeerNumber owner = it == views_.end() ? 0 : it->second.owner;
  // Whoever acts for the view clears all of its calls; anyone else, the master
  // too, only its own.
  const bool all = sender == controller(owner);
  buffer_.removeCalls(op.viewId, all ? 0 : sender);
  recharge();
  return Verdict::done();
}

Verdict Room::instantiate(PeerNumber sender, const net::op::Instantiate& op, Outbox& out) {
  if (op.viewIds.empty()) return Verdict::refuse(net::Refusal::BadViewIds, "no views");
  for (size_t i = 0; i < op.viewIds.size(); ++i) {
    const int32_t id = op.viewIds[i];
    const bool ownRange = id > 0 && net::viewIdAllocator(id) == sender && id % net::kViewsPerPeer != 0;
    const bool repeated = std::find(op.viewIds.begin(), op.viewIds.begin() + i, id) != op.viewIds.begin() + i;
    if (!ownRange || repeated || views_.count(id)) return Verdict::refuse(net::Refusal::BadViewIds, op.templateName);
  }
  if (Verdict v = checkObjectCount(sender, op.viewIds.front()); !v.ok()) return v;
  const net::Packet packet = Outbox::encode(net::ev::Instantiated{sender, op, sender == master_});
  if (!packet) return Verdict::dropSender(net::DropReason::Malformed, "instantiation cannot be relayed");
  const std::string& writer = peers_.at(sender).address;
  if (Verdict v = checkKeep(writer, packet->size()); !v.ok()) return v;

  const int32_t objectId = op.viewIds.front();
  for (int32_t id : op.viewIds) views_[id] = ViewRecord{sender, sender, objectId};
  buffer_.add({BufferedEntry::Kind::Instantiation, sender, writer, objectId, op.viewIds, packet});
  recharge();
  // The object starts from the values its maker wrote before making it.
  const net::Channel channel = senderChannel(sender);
  fenceAll(orderObject(objectId, nullptr, channel.domain), channel.domain, out, sender);
  fenceOnWrites(sender, channel.domain, out, sender);
  sendToAll(packet, channel, out, sender);
  markAll(objectId, out, sender);
  return Verdict::done();
}

Verdict Room::destroy(PeerNumber sender, const net::op::Destroy& op, Outbox& out) {
  auto it = views_.find(op.viewId);
  if (it == views_.end() || it->second.objectViewId == 0) return Verdict::refuse(net::Refusal::UnknownView);
  if (sender != controller(it->second.owner) && sender != master_)
    return Verdict::refuse(net::Refusal::NotAllowed, "destroy");
  destroyObject(it->second.objectViewId, sender, sender, out);
  return Verdict::done();
}

// In the domain of whoever destroys it; the server's own destroys of a
// leaver's objects, in the leaver's, after what it sent about them.
void Room::destroyObject(int32_t objectViewId, PeerNumber sender, PeerNumber except, Outbox& out) {
  const net::Channel channel = senderChannel(sender != 0 ? sender : except);
  const Wait wait = orderObject(objectViewId, nullptr, channel.domain);
  std::vector<int32_t> ids;
  for (auto it = views_.begin(); it != views_.end();) {
    if (it->second.objectViewId == objectViewId) {
      ids.push_back(it->first);
      it = views_.erase(it);
    } else {
      ++it;
    }
  }
  buffer_.removeObject(objectViewId, ids);
  recharge();
  fenceAll(wait, channel.domain, out, except);
  sendToAll(Outbox::encode(net::ev::Destroyed{sender, {objectViewId}}), channel, out, except);
  forgetObjectOrder(objectViewId, out);
}

Verdict Room::transferOwnership(PeerNumber sender, const net::op::TransferOwnership& op, Outbox& out) {
  if (op.owner != 0 && !isMember(op.owner)) return Verdict::refuse(net::Refusal::UnknownPeer);
  auto it = views_.find(op.viewId);
  if (it == views_.end() && !net::isSceneViewId(op.viewId)) return Verdict::refuse(net::Refusal::UnknownView);
  const PeerNumber current = it == views_.end() ? 0 : it->second.owner;
  // A view a peer holds is handed on by that peer alone; the master hands on
  // only what nobody holds (a leaver's objects, scene views).
  if (sender != controller(current)) return Verdict::refuse(net::Refusal::NotAllowed, "transfer ownership");

  const net::Channel channel = senderChannel(sender);
  const Wait wait = orderObject(op.viewId, nullptr, channel.domain);
  fenceAll(wait, channel.domain, out);
  if (it == views_.end()) it = views_.emplace(op.viewId, ViewRecord{}).first;  // a scene view
  it->second.owner = op.owner;
  if (it->second.objectViewId == 0 && op.owner == 0) views_.erase(it);  // a scene view back to the room
  sendToAll(Outbox::encode(net::ev::OwnershipChanged{sender, op}), channel, out);
  markAll(wait.object, out);
  return Verdict::done();
}

Verdict Room::stream(PeerNumber sender, const net::op::Stream& op, Outbox& out) {
  auto it = views_.find(op.viewId);
  if (it == views_.end() && !net::isSceneViewId(op.viewId)) return Verdict::ignore("stream of an unknown view");
  const PeerNumber owner = it == views_.end() ? 0 : it->second.owner;
  // Only the view's owner speaks for its state; a stream still in flight from
  // the previous owner after a handover is dropped the same way.
  if (sender != controller(owner)) return Verdict::ignore("stream from a peer that does not own the view");
  // Encoded once in the short form, the same buffer for every receiver.
  const net::Packet packet = Outbox::encodeCompact(net::ev::Stream{sender, op});
  if (!packet) return Verdict::dropSender(net::DropReason::Malformed, "stream cannot be relayed");
  sendToAll(packet, net::Channel::Unreliable, out, sender);
  return Verdict::done();
}

void Room::replayBuffer(const RoomPeer& joiner, Outbox& out) const {
  for (const BufferedEntry& entry : buffer_.entries()) {
    out.send(joiner.conn, net::Channel::Reliable, entry.packet);
    if (entry.kind != BufferedEntry::Kind::Instantiation) continue;
    // The object arrives as its creator made it; tell who holds it now.
    for (int32_t id : entry.viewIds) {
      const ViewRecord& v = views_.at(id);
      if (v.owner != v.creator) out.send(joiner.conn, net::ev::OwnershipChanged{0, {id, v.owner}});
    }
  }
  for (const auto& [id, v] : views_) {
    if (v.objectViewId == 0) out.send(joiner.conn, net::ev::OwnershipChanged{0, {id, v.owner}});
  }
}

void Room::releaseObjectsOf(PeerNumber leaver, Outbox& out) {
  if (options_.cleanupOnLeave) {
    std::vector<int32_t> objects;
    for (const BufferedEntry& e : buffer_.entries()) {
      if (e.kind == BufferedEntry::Kind::Instantiation && e.sender == leaver) objects.push_back(e.viewId);
    }
    for (int32_t objectId : objects) destroyObject(objectId, 0, leaver, out);
    buffer_.removeCallsFrom(leaver);
    recharge();
  }
  // Objects that stay and were the leaver's now belong to nobody, so the
  // master acts for them until someone takes them over.
  for (auto it = views_.begin(); it != views_.end();) {
    if (it->second.owner == leaver) it->second.owner = 0;
    if (it->second.objectViewId == 0 && it->second.owner == 0) it = views_.erase(it);
    else ++it;
  }
}

}  // namespace server
