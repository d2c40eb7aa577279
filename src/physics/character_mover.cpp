// Collide and slide: sweep the capsule along the move, stop just short of
// the first solid surface, and spend what is left of the move along that
// surface, a few times over.
#include "physics/character_mover.h"

#include <algorithm>
#include <cmath>

#include "engine/world.h"
#include "physics/physics_world.h"
#include "physics/world_state.h"

namespace physics {

namespace {

constexpr int kMaxSlides = 4;
constexpr int kMaxRecoveries = 4;
constexpr float kSmallestMove = 1e-6f;

}  // namespace

uint32_t CharacterMover::move(glm::vec3 delta) {
  detail::State& s = world().system<PhysicsWorld>().state();
  s.syncForQuery();
  auto* self = static_cast<detail::ColliderProxy*>(handle);
  detail::QueryFilter filter{s.collisionMatrix[static_cast<size_t>(sceneObject().layer() & 31)], QueryTriggers::Ignore,
                             self && self->object ? self->object.get() : nullptr};
  detail::Pose pose = detail::relativePose(transform());
  detail::ShapeParams params = detail::shapeParams(*this, pose.scale);
  btCapsuleShape capsule(params.size.x, params.size.y - 2 * params.size.x);
  auto at = [](glm::vec3 p) { return detail::toBt(p, glm::quat(1, 0, 0, 0)); };

  // The capsule stays upright whatever the object's rotation.
  glm::vec3 offset = pose.scale * center;
  glm::vec3 start = pose.position;
  glm::vec3 p = start + offset;

  // Out of whatever the capsule was placed into.
  for (int i = 0; i < kMaxRecoveries; ++i) {
    auto pushes = s.penetrations(capsule, at(p), filter);
    if (pushes.empty()) break;
    auto deepest = std::max_element(pushes.begin(), pushes.end(), [](auto& a, auto& b) { return a.depth < b.depth; });
    p += deepest->normal * (deepest->depth + skinWidth * 0.5f);
  }

  collisions_ = kMoverCollidedNone;
  float groundY = std::cos(glm::radians(slopeLimit));
  glm::vec3 remaining = delta;
  for (int i = 0; i < kMaxSlides; ++i) {
    float length = glm::length(remaining);
    if (length < kSmallestMove) break;
    glm::vec3 direction = remaining / length;
    auto hit = s.sweep(capsule, at(p), direction, length + skinWidth, filter, true);
    if (!hit) {
      p += remaining;
      break;
    }
    float travel = std::clamp(hit->distance - skinWidth, 0.0f, length);
    p += direction * travel;
    if (hit->normal.y >= groundY)
      collisions_ |= kMoverCollidedBelow;
    else if (hit->normal.y <= -groundY)
      collisions_ |= kMoverCollidedAbove;
    else
      collisions_ |= kMoverCollidedSides;
    remaining = direction * (length - travel);
    remaining -= hit->normal * glm::dot(remaining, hit->normal);
  }

  glm::vec3 end = p - offset;
  transform().setPosition(end);
  float dt = world().time().delta();
  velocity_ = dt > 0 ? (end - start) / dt : glm::vec3(0);
  return collisions_;
}

}  // namespace physics
