/*
 * Registers collider components with the physics world and works out their world-space bounds.
 * Enabling a collider goes through system, which makes the physics world on first use; disabling
 * and destroying share one removal path. Bounds are computed from the transform at each call, so
 * they follow an object moved by code without waiting for a physics step.
 */
#include "physics/collider.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/world.h"
#include "physics/character_mover.h"
#include "physics/physics_world.h"
#include "physics/rigidbody.h"

namespace physics {

namespace {

float maxAbs(glm::vec3 v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

Bounds around(glm::vec3 middle, glm::vec3 halfExtent) { return {middle - halfExtent, middle + halfExtent}; }

}  // namespace

Rigidbody* Collider::attachedRigidbody() const { return sceneObject().componentInAncestors<Rigidbody>(true); }

bool Collider::isStatic() const { return !attachedRigidbody() && !dynamic_cast<const CharacterMover*>(this); }

void Collider::onEnabled() { world().system<PhysicsWorld>().addCollider(*this); }

void Collider::onDisabled() {
  // findSystem instead of system, so a collider going away does not make a physics world just to
  // leave it.
  if (auto* physics = world().findSystem<PhysicsWorld>()) physics->removeCollider(*this);
}

void Collider::onDestroyed() { onDisabled(); }

Bounds BoxCollider::bounds() const {
  glm::mat4 m = transform().localToWorld();
  // Starts inside out, so the first corner sets both limits.
  Bounds b{glm::vec3(INFINITY), glm::vec3(-INFINITY)};
  for (int i = 0; i < 8; ++i) {
    // The low three bits of i pick the sides on x, y and z: i = 5 gives (+0.5, -0.5, +0.5) times
    // size.
    glm::vec3 corner = center + size * glm::vec3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
    glm::vec3 w = glm::vec3(m * glm::vec4(corner, 1));
    b.min = glm::min(b.min, w);
    b.max = glm::max(b.max, w);
  }
  return b;
}

Bounds SphereCollider::bounds() const {
  float r = std::abs(radius) * maxAbs(transform().worldScale());
  return around(transform().toWorldPoint(center), glm::vec3(r));
}

Bounds CapsuleCollider::bounds() const {
  glm::vec3 s = glm::abs(transform().worldScale());
  float r = std::abs(radius) * std::max(s.x, s.z);
  // Half the distance between the centres of the end spheres: radius 0.5 and height 2 at scale 1
  // give 0.5. A height below two radii gives 0, which leaves a sphere.
  float half = std::max(std::abs(height) * s.y * 0.5f - r, 0.0f);
  glm::vec3 middle = transform().toWorldPoint(center);
  glm::vec3 axis = transform().rotation() * glm::vec3(0, 1, 0) * half;
  return around(middle, glm::abs(axis) + glm::vec3(r));
}

}  // namespace physics
