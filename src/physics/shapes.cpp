// Bullet shapes for our colliders, sized by the object's scale.
#include <algorithm>
#include <cmath>

#include "physics/world_state.h"

namespace physics::detail {

namespace {

constexpr float kMinExtent = 1e-3f;  // shapes never shrink below this
constexpr float kBoxMargin = 0.04f;

float maxAbs(glm::vec3 v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

}  // namespace

// Reduces a collider and its scale to the lengths makeShape needs. The meaning of size depends on
// the shape: full edge lengths for a box, the radius in x for a sphere, the radius in x and the
// full height in y for a capsule. Absolute values keep mirrored scales and negative sizes usable.
ShapeParams shapeParams(const Collider& c, glm::vec3 scale) {
  ShapeParams p;
  p.shape = c.shape();
  p.scale = scale;
  glm::vec3 s = glm::abs(scale);
  switch (p.shape) {
    case Collider::Shape::Box:
      p.size = glm::max(glm::abs(static_cast<const BoxCollider&>(c).size) * s, glm::vec3(kMinExtent));
      break;
    case Collider::Shape::Sphere:
      p.size = {std::max(std::abs(static_cast<const SphereCollider&>(c).radius) * maxAbs(s), kMinExtent), 0, 0};
      break;
    case Collider::Shape::Capsule: {
      auto& cap = static_cast<const CapsuleCollider&>(c);
      float r = std::max(std::abs(cap.radius) * std::max(s.x, s.z), kMinExtent);
      // At least two radii, or the distance passed to btCapsuleShape would be negative. Radius 0.5
      // and height 0.6 give height 1 and distance 0, a sphere.
      p.size = {r, std::max(std::abs(cap.height) * s.y, 2 * r), 0};
      break;
    }
  }
  return p;
}

std::unique_ptr<btCollisionShape> makeShape(const ShapeParams& p) {
  switch (p.shape) {
    case Collider::Shape::Box: {
      auto box = std::make_unique<btBoxShape>(toBt(p.size * 0.5f));
      float smallestHalf = std::min({p.size.x, p.size.y, p.size.z}) * 0.5f;
      // Bullet takes the margin out of the half extents, so a thin box needs a smaller one: at 0.1
      // thick the half is 0.05 and the margin 0.025 instead of 0.04.
      box->setMargin(std::min(kBoxMargin, smallestHalf * 0.5f));
      return box;
    }
    case Collider::Shape::Sphere:
      return std::make_unique<btSphereShape>(p.size.x);
    case Collider::Shape::Capsule:
      // Bullet's height is the distance between the two end spheres' centres.
      return std::make_unique<btCapsuleShape>(p.size.x, p.size.y - 2 * p.size.x);
  }
  return nullptr;
}

}  // namespace physics::detail
