#pragma once
// The wire form of a shot: the muzzle's x and z in tenths of a unit, cut to
// 16 bits, and the heading in whole degrees. The height is not sent: every
// peer fires from its own muzzle's height.

#include <cstdint>
#include <glm/vec3.hpp>

namespace combat::shot_wire {

constexpr float kCoordinateScale = 10.0f;
// How far from the local muzzle towards the sender's a shot spawns: most of
// the way, so every peer fires from nearly the same point without a jump.
constexpr float kSenderBlend = 0.6f;

// A world coordinate × 10, truncated toward zero, then its low 16 bits.
int16_t coordinate(float world);
// The heading of a shot from this muzzle: barrels turn a little outwards.
int16_t angle(int16_t turretRotation, int muzzle);
// Where a receiver spawns the shot, at its own muzzle's height.
glm::vec3 spawnPoint(glm::vec3 localMuzzle, int16_t x, int16_t z);

}  // namespace combat::shot_wire
