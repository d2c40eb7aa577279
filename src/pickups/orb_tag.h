#pragma once
// An orb's name, the same on every peer, though each peer has copies of its
// own that lie where its own blast threw them: a death's orbs by the dead
// unit's view, the moment the master judged the death (a view id comes free
// again once its unit goes) and the orb's place in the scatter; a spawner's
// orb by the spawner's view alone, since a spawner holds one at a time.

#include <cstdint>

namespace pickups {

struct OrbTag {
  int32_t source = 0;  // the dead unit's view or the spawner's; 0: a copy that no other peer has
  int32_t moment = 0;  // of a death: milliseconds of the shared clock
  int32_t index = 0;   // of a death: the orb's place in its scatter

  bool named() const { return source != 0; }
  bool operator==(const OrbTag&) const = default;
};

}  // namespace pickups
