/*
 * Judges a shot by distance first and then by a token bucket, so a shot refused for distance
 * spends no token.
 */
#include "combat/shot_judge.h"

#include <algorithm>
#include <cmath>

#include "combat/shot_table.h"
#include "combat/shot_wire.h"

namespace combat {

namespace {
// Wire coordinates wrap at 16 bits; the nearer way round is the distance.
float wireDistance(int16_t a, int16_t b) {
  // The unsigned difference read as signed crosses the wrap: 32760 and -32760 are 1.6 units apart,
  // not 6552.
  return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(a) - static_cast<uint16_t>(b))) /
         shot_wire::kCoordinateScale;
}
}  // namespace

std::string ShotJudge::judge(double now, const std::vector<int16_t>& position, glm::vec3 muzzle) {
  // A token returns every 0.25 s up to twelve, so one second refills four.
  tokens_ = std::min(kBurstShots, tokens_ + (now - filledAt_) / kFrenzyFireRate);
  filledAt_ = now;
  const float dx = wireDistance(position[0], shot_wire::coordinate(muzzle.x));
  const float dz = wireDistance(position[1], shot_wire::coordinate(muzzle.z));
  if (std::hypot(dx, dz) > kReachUnits) return "fired " + std::to_string(static_cast<int>(std::hypot(dx, dz))) + " units from the unit";
  if (tokens_ < 1.0) return "fired faster than the quickest fire rate";
  tokens_ -= 1.0;
  return {};
}

}  // namespace combat
