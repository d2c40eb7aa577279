#pragma once
// The follow camera: stays at a fixed height behind its target, facing it and
// tilted down. The player's horizontal drag on the aim area turns the local
// unit's turret, and the camera's yaw follows the turret's heading, so stick
// movement is relative to where the turret points. When a wall, an obstacle
// or another machine stands between the camera and its target, the camera
// pulls in along its line to the target, in front of what hid it, so the
// player always sees their own machine.

#include <cstdint>
#include <vector>

#include "engine/camera.h"
#include "engine/widgets.h"
#include "engine/world.h"

namespace combat {
class Player;
}

namespace frontend {

class FollowTarget : public engine::Behaviour {
 public:
  engine::Ref<engine::SceneObject> target;
  uint32_t respawnMask = 0;  // layers hidden while the local player is dead
  float distance = 10;       // horizontal, behind the target; its sign is ignored
  float height = 5;          // world height, not above the target
  float nose = 15;           // degrees of downward tilt
  engine::Ref<engine::Camera> cam;
  engine::Ref<engine::SceneObject> camTransform;
  float lookAtRot = 0;  // yaw that places the camera behind the target; the turret writes it
  // Degrees of turret yaw per interface unit of aim drag, when none is stored.
  static constexpr float kDefaultSensitivity = 0.25f;
  float Sensitivity = kDefaultSensitivity;
  // The aim area's two contents, whose horizontal offsets carry the aim.
  std::vector<engine::Ref<engine::Widget>> aimContent;

  void HideMask(bool shouldHide);
  // The camera's yaw in degrees.
  float yaw() const;
  static constexpr float kFullTurn = 360;
  // The turret heading that the aim area's offsets ask for, in -180..180 degrees.
  float aimedHeading() const;

  // The camera never pulls in nearer than this to its target, nor closer than
  // this margin to what it pulls in front of.
  static constexpr float kNearest = 1.5f;
  static constexpr float kMargin = 0.4f;

  void onWake() override;
  void onStart() override;
  void onLateFrame() override;

 private:
  // Follows the local unit as it lives, dies (watching the killer) and respawns.
  void attach(combat::Player& unit);
  void aimLocalTurret();
  void follow(glm::vec3 at);
  void keepInSight(glm::vec3 at);

  engine::Subscription localUnit_;
  engine::Ref<combat::Player> unit_;  // the local unit, whose stick is relative to this camera
  std::vector<engine::Subscription> unitWatch_;
};

}  // namespace frontend
