#pragma once
// The physics server of one world. Made by the first collider or rigid body
// that is enabled (or by world.system<PhysicsWorld>()), stepped by the world:
// every fixed step of 0.02 s, after the behaviours' physics step, it moves
// the bodies, writes their poses back to the transforms and then sends the
// trigger enter and leave callbacks of the step.
//
// Trigger contacts: a trigger collider and another collider touch when their
// shapes overlap, they are on layers that collide, and at least one of them
// moves (has a rigid body or is a character mover). Enter and leave go to
// every behaviour of both objects (and of the rigid body's object when a
// collider sits on its child), with the other collider as argument.
// Deactivating or destroying an object, or disabling a collider or rigid
// body, ends its contacts at once with the leave callbacks.

#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "engine/world.h"
#include "physics/layers.h"
#include "physics/queries.h"

namespace physics {

class Collider;
class Rigidbody;
namespace detail {
struct State;
}

class PhysicsWorld : public engine::WorldSystem {
 public:
  explicit PhysicsWorld(engine::World& world);
  ~PhysicsWorld() override;

  void fixedStep(double dt) override;

  glm::vec3 gravity() const;
  void setGravity(glm::vec3 gravity);  // (0, -9.81, 0) at first

  // The collision matrix: whether colliders on these layers touch (solid
  // contacts and triggers alike). Every pair collides at first.
  void ignoreLayerCollision(int a, int b, bool ignore = true);
  bool layersCollide(int a, int b) const;

  std::optional<RaycastHit> raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance = kInfiniteDistance,
                                    LayerMask mask = kDefaultRaycastLayers,
                                    QueryTriggers triggers = QueryTriggers::Collide);
  std::optional<RaycastHit> sphereCast(glm::vec3 origin, float radius, glm::vec3 direction,
                                       float maxDistance = kInfiniteDistance, LayerMask mask = kDefaultRaycastLayers,
                                       QueryTriggers triggers = QueryTriggers::Collide);
  std::optional<RaycastHit> linecast(glm::vec3 a, glm::vec3 b, LayerMask mask = kDefaultRaycastLayers,
                                     QueryTriggers triggers = QueryTriggers::Collide);
  std::vector<Collider*> overlapSphere(glm::vec3 center, float radius, LayerMask mask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::Collide);

  // Places every collider where its transform is now, for queries later in
  // the same frame (see queries.h).
  void syncTransforms();

  // Number of trigger contacts going on (for tests and diagnostics).
  size_t contactCount() const;

  // Called by the components as they are enabled and disabled.
  void addCollider(Collider& collider);
  void removeCollider(Collider& collider);
  void addBody(Rigidbody& rigidbody);
  void removeBody(Rigidbody& rigidbody);

  detail::State& state() { return *state_; }

 private:
  std::unique_ptr<detail::State> state_;
};

}  // namespace physics
