#include "combat/shot_wire.h"

#include "combat/shot_table.h"

namespace combat::shot_wire {

int16_t coordinate(float world) {
  // Both conversions are exact in C++20: toward zero, then modulo 2^16.
  return static_cast<int16_t>(static_cast<int32_t>(world * kCoordinateScale));
}

int16_t angle(int16_t turretRotation, int muzzle) {
  int turn = muzzle == 0 ? kBarrelTurnDegrees : muzzle == 1 ? -kBarrelTurnDegrees : 0;
  return static_cast<int16_t>(turretRotation + turn);  // wraps in 16 bits
}

glm::vec3 spawnPoint(glm::vec3 localMuzzle, int16_t x, int16_t z) {
  glm::vec3 sender{static_cast<float>(x) / kCoordinateScale, localMuzzle.y, static_cast<float>(z) / kCoordinateScale};
  return localMuzzle + kSenderBlend * (sender - localMuzzle);
}

}  // namespace combat::shot_wire
