#pragma once
// The master's liveness, watched through the human units on every peer: the
// master pings the peer after it through each human unit twice a second, and
// that peer takes the role over once a second passes without a ping. The
// timer is per unit and per peer, so it runs wherever the units are, with no
// object of its own; a bot's unit does not take part.

#include <vector>

#include "engine/event.h"
#include "engine/ref.h"
#include "net/ids.h"

namespace net {
class NetView;
class RoomClient;
}

namespace connection {

class MasterWatchdog {
 public:
  static constexpr float kPingInterval = 0.5f;
  static constexpr float kSilenceLimit = 1.0f;
  // Grace after a unit is made: 3.5 s on the master, 4 s on the peer after it.
  static constexpr float kStartTimer = -3.0f;

  float lagTimer = kStartTimer;

  // Starts watching through the unit's view: answers the master's pings and
  // hears master changes. A human unit also pings, or takes over.
  void watch(net::NetView& view, bool humanUnit);
  void stop() { masterChanged_.reset(); }
  // Once per frame, after the unit's own per-frame work.
  void step(float dt);
  void CheckNetworkLag() { lagTimer = 0; }

 private:
  void ping(float dt, net::PeerNumber next);
  void waitForPing(float dt, net::PeerNumber next);
  // A new master removes the units whose owners have left.
  void onMasterChanged(net::PeerNumber master);

  engine::Ref<net::NetView> view_;
  bool humanUnit_ = false;
  engine::Subscription masterChanged_;
};

// The peer that takes over when the master falls silent: the next higher
// number after the master, wrapping to the lowest; none (0) when alone.
net::PeerNumber nextPeerAfterMaster(const std::vector<net::PeerNumber>& peers, net::PeerNumber master);
net::PeerNumber nextPeerAfterMaster(const net::RoomClient& room);

}  // namespace connection
