/*
 * Puts a thin public face on detail::State, which holds the simulation. The queries bring the
 * Bullet world up to date with the transforms first, then hand State a shape or ray and a filter
 * of layer mask and trigger rule. The free functions at the end look up the world's PhysicsWorld
 * and call the member of the same name, so both routes give the same result.
 */
#include "physics/physics_world.h"

#include "physics/collider.h"
#include "physics/rigidbody.h"
#include "physics/world_state.h"

namespace physics {

PhysicsWorld::PhysicsWorld(engine::World& world) : state_(std::make_unique<detail::State>(world)) {}

// Defined here, where State is a complete type; unique_ptr cannot delete it from the header, which
// has just a forward declaration.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::fixedStep(double dt) { state_->step(static_cast<float>(dt)); }

glm::vec3 PhysicsWorld::gravity() const { return state_->gravity; }
void PhysicsWorld::setGravity(glm::vec3 gravity) { state_->setGravity(gravity); }

// State stores whether two layers collide, the opposite of ignore, hence the negation.
void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) { state_->setLayerCollision(a, b, !ignore); }

bool PhysicsWorld::layersCollide(int a, int b) const {
  // Layers outside 0..31 collide with nothing, and no such index reaches State from here.
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  return state_->layersCollide(a, b);
}

std::optional<RaycastHit> PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                LayerMask mask, QueryTriggers triggers) {
  state_->syncForQuery();
  return state_->raycast(origin, direction, maxDistance, {mask, triggers});
}

std::optional<RaycastHit> PhysicsWorld::sphereCast(glm::vec3 origin, float radius, glm::vec3 direction,
                                                   float maxDistance, LayerMask mask, QueryTriggers triggers) {
  // A sphere without size is cast as a ray. This comes before the sync because raycast does its
  // own.
  if (radius <= 0) return raycast(origin, direction, maxDistance, mask, triggers);
  state_->syncForQuery();
  // The shape lives on the stack for the length of the sweep. The quaternion is the identity (w
  // comes first), as a sphere needs no rotation.
  btSphereShape sphere(radius);
  return state_->sweep(sphere, detail::toBt(origin, glm::quat(1, 0, 0, 0)), direction, maxDistance,
                       {mask, triggers});
}

std::optional<RaycastHit> PhysicsWorld::linecast(glm::vec3 a, glm::vec3 b, LayerMask mask, QueryTriggers triggers) {
  float length = glm::length(b - a);
  // Points this close together give no usable direction, so the line counts as clear.
  if (length < 1e-9f) return std::nullopt;
  // b - a goes in unscaled because State::raycast normalises it; length is what ends the ray at b.
  // From (0, 0, 0) to (3, 0, 4) the ray stops after 5 units.
  return raycast(a, b - a, length, mask, triggers);
}

std::vector<Collider*> PhysicsWorld::overlapSphere(glm::vec3 center, float radius, LayerMask mask,
                                                   QueryTriggers triggers) {
  // Written as a negation so that NaN is turned away as well as negative radii; a radius of 0
  // passes.
  if (!(radius >= 0)) return {};
  state_->syncForQuery();
  btSphereShape sphere(radius);
  return state_->overlap(sphere, detail::toBt(center, glm::quat(1, 0, 0, 0)), {mask, triggers});
}

// Calls sync directly instead of syncForQuery, which the queries use and which may find the
// colliders already placed for this frame.
void PhysicsWorld::syncTransforms() { state_->sync(); }

size_t PhysicsWorld::contactCount() const { return state_->contacts.size(); }

void PhysicsWorld::addCollider(Collider& collider) { state_->addCollider(collider); }
void PhysicsWorld::removeCollider(Collider& collider) { state_->removeCollider(collider); }
void PhysicsWorld::addBody(Rigidbody& rigidbody) { state_->addBody(rigidbody); }
void PhysicsWorld::removeBody(Rigidbody& rigidbody) { state_->removeBody(rigidbody); }

// ---- the free query functions ----

Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

std::optional<RaycastHit> raycast(engine::World& world, glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                  LayerMask mask, QueryTriggers triggers) {
  return world.system<PhysicsWorld>().raycast(origin, direction, maxDistance, mask, triggers);
}

std::optional<RaycastHit> sphereCast(engine::World& world, glm::vec3 origin, float radius, glm::vec3 direction,
                                     float maxDistance, LayerMask mask, QueryTriggers triggers) {
  return world.system<PhysicsWorld>().sphereCast(origin, radius, direction, maxDistance, mask, triggers);
}

std::optional<RaycastHit> linecast(engine::World& world, glm::vec3 a, glm::vec3 b, LayerMask mask,
                                   QueryTriggers triggers) {
  return world.system<PhysicsWorld>().linecast(a, b, mask, triggers);
}

std::vector<Collider*> overlapSphere(engine::World& world, glm::vec3 center, float radius, LayerMask mask,
                                     QueryTriggers triggers) {
  return world.system<PhysicsWorld>().overlapSphere(center, radius, mask, triggers);
}

}  // namespace physics
