#pragma once
// Small scenes for navigation tests: static boxes on a floor whose top is y = 0.

#include <glm/glm.hpp>

#include "common/run_until.h"
#include "engine/world.h"
#include "physics/collider.h"

namespace navtest {

constexpr double kFrame = engine::Time::kFixedFrame;

inline engine::SceneObject& staticBox(engine::World& world, glm::vec3 center, glm::vec3 size,
                                     const char* name = "box") {
  engine::SceneObject& o = world.createObject(name);
  o.transform().setPosition(center);
  o.addComponent<physics::BoxCollider>().size = size;
  return o;
}

// A square floor of the given side, centred on the origin.
inline engine::SceneObject& floor(engine::World& world, float side = 30, glm::vec3 at = {0, 0, 0}) {
  return staticBox(world, at + glm::vec3(0, -0.5f, 0), {side, 1, side}, "floor");
}

using test_support::runUntil;

}  // namespace navtest
