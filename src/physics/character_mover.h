#pragma once
// A character mover: an upright capsule that code walks around. move()
// slides it along the solid colliders in its way instead of going through
// them, and remembers whether it ended on ground. It is moved by code only:
// no gravity, no pushes. For triggers it counts as a moving body, so a door's
// trigger sees it enter and leave.

#include <cstdint>
#include <glm/glm.hpp>

#include "physics/collider.h"

namespace physics {

// Where the last move touched something.
enum MoverCollision : uint32_t {
  kMoverCollidedNone = 0,
  kMoverCollidedSides = 1u << 0,
  kMoverCollidedAbove = 1u << 1,
  kMoverCollidedBelow = 1u << 2,
};

class CharacterMover : public CapsuleCollider {
 public:
  // Surfaces at most this steep (degrees from flat) are ground; steeper ones are walls.
  float slopeLimit = 45;
  // The gap kept between the capsule and what it stands on or leans against.
  float skinWidth = 0.02f;

  // Moves by delta (world space), stopping at solid colliders on layers that
  // collide with the mover's own layer and sliding along them. Returns the
  // MoverCollision flags of the move.
  uint32_t move(glm::vec3 delta);
  // Whether the last move ended touching ground below.
  bool isGrounded() const { return (collisions_ & kMoverCollidedBelow) != 0; }
  uint32_t collisionFlags() const { return collisions_; }
  // The distance the last move covered, over the frame time it ran in.
  glm::vec3 velocity() const { return velocity_; }

 private:
  uint32_t collisions_ = kMoverCollidedNone;
  glm::vec3 velocity_{0};
};

}  // namespace physics
