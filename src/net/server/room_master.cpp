// Peer numbers and the master role.
#include <algorithm>
#include <set>

#include "net/server/room.h"

namespace server {

using net::PeerNumber;

// The lowest number that nothing in the room still refers to: no peer has
// it, no object was made under it (its view ids would clash), no kept call
// carries it. So numbers come free again once a leaver's objects are gone,
// and joining and leaving never fills a room for good. 0 when none is left.
PeerNumber Room::freeNumber() const {
  std::set<PeerNumber> taken;
  for (const auto& [number, p] : peers_) taken.insert(number);
  for (const auto& [id, v] : views_) taken.insert(v.creator);
  for (const BufferedEntry& e : buffer_.entries()) taken.insert(e.sender);
  PeerNumber candidate = 1;
  for (PeerNumber n : taken) {
    if (n < candidate) continue;
    if (n > candidate) break;
    ++candidate;
  }
  return candidate <= net::kMaxPeerNumber ? candidate : 0;
}

void Room::appoint(PeerNumber master, PeerNumber handedBy) {
  previousMaster_ = master_;
  master_ = master;
  masterSince_ = now();
  masterHeardAt_ = now();
  handedBy_ = handedBy;
}

// A peer may take the role for itself only from a master that has gone quiet:
// nothing at all heard from it for the silence the game's watchdog waits,
// counted from the latest of the last thing it sent, its appointment and the
// claimant's arrival (a newcomer cannot claim before it could have heard
// it). A master appointed by a leave learns of it a hop later and pings only
// then, but it plays on meanwhile, and what it sends is heard. The
// one exception is the peer that handed the role over: it may take it back.
Verdict Room::checkClaim(PeerNumber claimant) const {
  if (hosted() && master_ == hostPeer_) return checkClaimOnHost(claimant);
  if (claimant == handedBy_) return Verdict::done();
  const double since = std::max({masterHeardAt_, masterSince_, peers_.at(claimant).enteredAt});
  const double silence = now() - since;
  if (silence >= limits_.masterSilenceSeconds) return Verdict::done();
  return Verdict::refuse(net::Refusal::MasterActive,
                         "master " + std::to_string(master_) + " heard from " +
                             std::to_string(static_cast<int>(silence * 1000)) + " ms ago");
}

bool Room::writesAsMaster(PeerNumber sender) const {
  if (sender == master_) return true;
  return sender != 0 && sender == previousMaster_ && isMember(sender) &&
         now() - masterSince_ < net::kPreviousMasterGraceSeconds;
}

// A master that handed the role over itself goes on sending what it decided
// before it heard of the change, for about one of its round trips: its calls
// still speak for the master. One whose role was claimed from it after it
// went silent does not: what it sends on waking was decided by a peer that
// was no longer master.
bool Room::callsAsMaster(PeerNumber sender) const {
  if (sender == master_) return true;
  return sender != 0 && sender == previousMaster_ && sender == handedBy_ &&
         now() - masterSince_ < net::kPreviousMasterGraceSeconds;
}

Verdict Room::setMaster(PeerNumber sender, const net::op::SetMaster& op, Outbox& out) {
  if (!isMember(op.peer)) return Verdict::refuse(net::Refusal::UnknownPeer);
  if (op.peer == master_) return Verdict::done();
  // The master hands the role to anyone; anyone else may only claim it for itself.
  if (sender != master_ && op.peer != sender) return Verdict::refuse(net::Refusal::NotAllowed, "set master");
  if (sender != master_) {
    if (Verdict v = checkClaim(sender); !v.ok()) return v;
    appoint(sender, 0);
  } else {
    appoint(op.peer, sender);
  }
  sendToAll(Outbox::encode(net::ev::MasterChanged{sender, master_}), net::Channel::Reliable, out);
  // Everything before the change, in every domain, comes before anything after it: the new
  // master's calls pass only once its peers know it is the master.
  fenceAll(net::kAllDomains, kSenderDomains, out);
  return Verdict::done();
}

}  // namespace server
