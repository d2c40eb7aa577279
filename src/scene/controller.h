#pragma once
// A walker steered from the keyboard: forward and back on the "Vertical"
// axis, turning on "Horizontal", "up" and "down" to run and to walk slowly.
// It steers only while standing on ground, and always falls.

#include <glm/vec3.hpp>

#include "engine/animator.h"
#include "engine/world.h"
#include "physics/character_mover.h"

namespace scene {

class Controller : public engine::Behaviour {
 public:
  static constexpr const char* kRunKey = "up";
  static constexpr const char* kWalkKey = "down";
  static constexpr float kWalkFactor = 0.5f;

  engine::Ref<engine::Animator> anim;
  engine::Ref<physics::CharacterMover> controller;
  float speed = 1;
  float runSpeed = 3;
  float turnSpeed = 90;  // degrees per second
  float gravity = 20;
  glm::vec3 moveDirection{0};  // velocity
  float w_sp = 0;              // speed at start
  float r_sp = 0;              // runSpeed at start

  void onStart() override;
  void onFrame() override;
};

}  // namespace scene
