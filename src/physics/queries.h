#pragma once
// Scene queries: ray and sphere casts, line tests and sphere overlaps, each
// limited to a layer mask. Queries see every enabled collider on an active
// object. They place the colliders where their transforms are at the first
// query after each physics step and each frame began, and again whenever a
// collider or rigid body was enabled or disabled since; so an object moved by
// code is found at its new place from the next frame on, or at once after
// PhysicsWorld::syncTransforms(). (A query per bot and frame then costs a
// lookup in Bullet, not a pass over the whole scene.)
//
//   if (auto hit = physics::sphereCast(world(), from, 0.2f, forward, 10, physics::layerBit(0)))
//     forward = glm::reflect(forward, hit->normal);

#include <glm/glm.hpp>
#include <limits>
#include <optional>
#include <vector>

#include "physics/layers.h"

namespace engine {
class World;
}

namespace physics {

class Collider;
class Rigidbody;

// Whether a query sees trigger colliders.
enum class QueryTriggers { Collide, Ignore };

constexpr float kInfiniteDistance = std::numeric_limits<float>::infinity();

struct RaycastHit {
  glm::vec3 point{0};   // where the ray or the swept sphere touches the collider
  glm::vec3 normal{0};  // the collider's surface normal there, facing the caster
  float distance = 0;   // how far the ray or the sphere's centre travelled
  // Valid until the end of the frame; hold an engine::Ref to keep it longer.
  Collider* collider = nullptr;
  Rigidbody* rigidbody() const;
};

// The first collider along the ray. A collider that contains the origin is not hit.
std::optional<RaycastHit> raycast(engine::World& world, glm::vec3 origin, glm::vec3 direction,
                                  float maxDistance = kInfiniteDistance, LayerMask mask = kDefaultRaycastLayers,
                                  QueryTriggers triggers = QueryTriggers::Collide);

// The first collider that a sphere of this radius touches when its centre
// travels from origin along direction. Colliders that the sphere already
// overlaps at the origin are not hit.
std::optional<RaycastHit> sphereCast(engine::World& world, glm::vec3 origin, float radius, glm::vec3 direction,
                                     float maxDistance = kInfiniteDistance, LayerMask mask = kDefaultRaycastLayers,
                                     QueryTriggers triggers = QueryTriggers::Collide);

// The first collider on the segment from a to b (empty when the line is clear).
std::optional<RaycastHit> linecast(engine::World& world, glm::vec3 a, glm::vec3 b,
                                   LayerMask mask = kDefaultRaycastLayers,
                                   QueryTriggers triggers = QueryTriggers::Collide);

// Every collider that touches or lies within the sphere, each once, ordered
// by object id (creation order) and then by the collider's place among its
// object's components. The order is the same in every run.
std::vector<Collider*> overlapSphere(engine::World& world, glm::vec3 center, float radius,
                                     LayerMask mask = kAllLayers, QueryTriggers triggers = QueryTriggers::Collide);

}  // namespace physics
