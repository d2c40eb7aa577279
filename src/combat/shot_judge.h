#pragma once
// On the master: whether a human's shot could have been fired as the rules
// fire it, at no more than the quickest fire rate (with a little slack for
// shots the network bunches) and from where the master sees the unit. Only
// the master's projectiles judge hits, so a shot it does not fire hits no one.
// A human's upgrades are drawn on its own peer and never sent, so the kinds
// it fires are not judged here.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace combat {

class ShotJudge {
 public:
  static constexpr double kBurstShots = 12;     // shots held back by a lost packet arrive together
  // From the master's copy of the muzzle: the copy follows a lossy stream,
  // some twenty units behind on a phone network at its worst.
  static constexpr float kReachUnits = 32.0f;

  // Empty when fair; else why not. `now` in seconds of game time.
  std::string judge(double now, const std::vector<int16_t>& position, glm::vec3 muzzle);

 private:
  double tokens_ = kBurstShots;
  double filledAt_ = 0.0;
};

}  // namespace combat
