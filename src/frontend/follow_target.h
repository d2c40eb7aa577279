#pragma once
// The follow camera: stays at a fixed height behind its target, facing it and
// tilted down. Its yaw is the turret's heading, so stick movement is relative
// to where the turret points.

#include <cstdint>

#include "engine/camera.h"
#include "engine/world.h"

namespace frontend {

class FollowTarget : public engine::Behaviour {
 public:
  engine::Ref<engine::SceneObject> target;
  uint32_t respawnMask = 0;
  float distance = 10;
  float height = 5;
  float nose = 15;
  float lookAtRot = 0;
  // Degrees of turret yaw per unit of aim drag, when none is stored.
  static constexpr float kDefaultSensitivity = 0.25f;
  float Sensitivity = kDefaultSensitivity;

  void HideMask(bool shouldHide);
  // The camera's yaw in degrees.
  float yaw() const;

  void onStart() override;
  void onLateFrame() override;
};

}  // namespace frontend
