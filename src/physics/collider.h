#pragma once
// Collider components: the shapes that the physics server sees. An object
// with a Rigidbody moves its colliders; without one they are static and also
// feed the navigation mesh.

#include <glm/glm.hpp>

#include "engine/object.h"

namespace physics {

class Rigidbody;

// An axis-aligned box in world space.
struct Bounds {
  glm::vec3 min{0};
  glm::vec3 max{0};
  glm::vec3 center() const { return (min + max) * 0.5f; }
  glm::vec3 size() const { return max - min; }
  bool contains(glm::vec3 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
  }
};

class Collider : public engine::Component {
 public:
  enum class Shape { Box, Sphere, Capsule };
  virtual Shape shape() const = 0;

  // Centre in the object's local space.
  glm::vec3 center{0};
  bool isTrigger = false;

  // The rigid body on this object or the nearest parent, or null for a static collider.
  Rigidbody* attachedRigidbody() const;
  // Fixed scene geometry: no rigid body carries it and it is no character mover.
  bool isStatic() const;
  // World-space bounds of the shape.
  virtual Bounds bounds() const = 0;

  void onEnabled() override;
  void onDisabled() override;
  void onDestroyed() override;

  // Set by the physics server; opaque to game code.
  void* handle = nullptr;
};

class BoxCollider : public Collider {
 public:
  Shape shape() const override { return Shape::Box; }
  Bounds bounds() const override;
  bool contains(glm::vec3 worldPoint) const { return bounds().contains(worldPoint); }
  glm::vec3 size{1};
};

class SphereCollider : public Collider {
 public:
  Shape shape() const override { return Shape::Sphere; }
  Bounds bounds() const override;
  float radius = 0.5f;
};

// Upright capsule along the local Y axis.
class CapsuleCollider : public Collider {
 public:
  Shape shape() const override { return Shape::Capsule; }
  Bounds bounds() const override;
  float radius = 0.5f;
  float height = 2.0f;
};

}  // namespace physics
