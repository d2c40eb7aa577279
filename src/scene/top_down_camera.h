#pragma once
// A camera rig that glides after its target in the physics step; "q" and
// "e" turn it about its own vertical axis.

#include <glm/vec3.hpp>

#include "engine/world.h"

namespace scene {

class TopDpwnCamera : public engine::Behaviour {
 public:
  static constexpr const char* kTurnLeftKey = "q";
  static constexpr const char* kTurnRightKey = "e";

  engine::Ref<engine::SceneObject> cam_target;
  float smooth = 0.5f;  // share of the distance closed per second
  glm::vec3 cam_offset{0};
  float rotSpeed = 50;  // degrees per second
  glm::vec3 start_angle{0};  // the rig's position at start

  void onStart() override { start_angle = transform().position(); }
  void onPhysicsStep() override;
};

}  // namespace scene
