// A room hosted by the server: its host world is the master, and no player
// takes the role from it while it speaks.
#include <algorithm>

#include "net/server/room.h"

namespace server {

using net::PeerNumber;

// The host's bots come into the match right after it loads: the first
// object it makes after its scene is the sign that joiners will be seated.
bool Room::noteHostObject(PeerNumber sender) {
  if (!hosted() || hostReady_ || sender != hostPeer_ || sceneIndex_ < 0) return false;
  hostReady_ = true;
  return true;
}

// No hand-over back and no newcomer's grace: a player's claim passes only
// when the host has been silent for the watchdog's whole wait (a host world
// that died), never while it speaks.
Verdict Room::checkClaimOnHost(PeerNumber claimant) const {
  const double since = std::max({masterHeardAt_, masterSince_, peers_.at(claimant).enteredAt});
  const double silence = now() - since;
  if (silence >= limits_.masterSilenceSeconds) return Verdict::done();
  return Verdict::refuse(net::Refusal::MasterActive,
                         "the host is master, heard from " + std::to_string(static_cast<int>(silence * 1000)) +
                             " ms ago");
}

}  // namespace server
