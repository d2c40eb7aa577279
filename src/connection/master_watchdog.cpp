#include "connection/master_watchdog.h"

#include "connection/connection_calls.h"
#include "connection/net_access.h"
#include "connection/room_door.h"
#include "engine/trace.h"
#include "net/net_view.h"
#include "net/remote_call.h"

namespace connection {

net::PeerNumber nextPeerAfterMaster(const std::vector<net::PeerNumber>& peers, net::PeerNumber master) {
  if (peers.size() < 2) return 0;
  for (net::PeerNumber p : peers)
    if (p > master) return p;
  return peers.front();
}

net::PeerNumber nextPeerAfterMaster(const net::RoomClient& room) {
  std::vector<net::PeerNumber> numbers;
  for (const net::PeerState* p : room.peers()) numbers.push_back(p->number);
  return nextPeerAfterMaster(numbers, room.masterPeer());
}

void MasterWatchdog::watch(net::NetView& view, bool humanUnit) {
  view_ = engine::Ref<net::NetView>(view);
  humanUnit_ = humanUnit;
  net::handle(view, connection_calls::kCheckNetworkLag, [this] { CheckNetworkLag(); });
  masterChanged_ = netEvents().masterChanged.subscribe([this](net::PeerNumber m) { onMasterChanged(m); });
}

void MasterWatchdog::step(float dt) {
  if (!humanUnit_ || !view_) return;
  net::RoomClient& r = room();
  if (!r.inRoom()) return;
  net::PeerNumber next = nextPeerAfterMaster(r);
  if (r.isMaster())
    ping(dt, next);
  else
    waitForPing(dt, next);
}

void MasterWatchdog::ping(float dt, net::PeerNumber next) {
  lagTimer += dt;
  if (lagTimer <= kPingInterval) return;
  lagTimer = 0;
  if (next != 0) net::sendTo(*view_, next, connection_calls::kCheckNetworkLag);
}

// Only the peer after the master counts the silence, and only for a unit whose owner is still here.
// Late pings alone prove nothing on a slow or lossy network: the role moves
// only once nothing at all has come from the master for as long.
void MasterWatchdog::waitForPing(float dt, net::PeerNumber next) {
  net::RoomClient& r = room();
  const net::PeerState* owner = r.peer(view_->owner());
  if (!owner || !owner->inRoom || r.localPeer() != next) return;
  lagTimer += dt;
  if (lagTimer <= kSilenceLimit || r.silenceOf(r.masterPeer()) <= kSilenceLimit) return;
  lagTimer = 0;
  engine::trace(view_->world(), "claim", {{"why", "silent"}, {"master", r.masterPeer()}});
  r.setMaster(r.localPeer());
}

void MasterWatchdog::onMasterChanged(net::PeerNumber master) {
  net::RoomClient& r = room();
  if (master != r.localPeer()) {
    lagTimer = 0;
    return;
  }
  lagTimer = kPingInterval;
  if (!humanUnit_ || !view_) return;
  const net::PeerState* owner = r.peer(view_->owner());
  if (!owner || !owner->inRoom) {
    // The owner is gone, and its seat with it: the team is no longer known.
    engine::trace(view_->world(), "removed", {{"team", -1}, {"view", view_->viewId()}, {"why", "left"}});
    netDestroy(view_->sceneObject());
  }
}

}  // namespace connection
