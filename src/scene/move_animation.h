#pragma once
// Drives a walk animation from how the object actually moves: "Move" is 1
// while it moved in either of the last two frame steps, with the playback
// speed following its speed; standing still plays at speed 1.

#include <array>
#include <glm/vec3.hpp>

#include "engine/animator.h"
#include "engine/world.h"

namespace scene {

class MoveAnimation : public engine::Behaviour {
 public:
  static constexpr int noMovementFrames = 3;
  static constexpr const char* kMoveParameter = "Move";
  static constexpr float kMaxPlaybackSpeed = 999;

  engine::Ref<engine::SceneObject> objectTransfom;  // whose movement is measured: its own object
  engine::Ref<engine::Animator> anim;
  float animSpeedFactor = 1;  // units per second that play the animation at speed 1
  glm::vec3 lastPos{0};
  float speed = 0;
  float noMovementThreshold = 0.001f;
  std::array<glm::vec3, noMovementFrames> previousLocations{};  // oldest first

  void onStart() override;
  void onFrame() override;
};

}  // namespace scene
