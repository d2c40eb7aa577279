#pragma once
// Keeps a world-space interface element (a unit's label or bars) facing the
// way the camera looks, parallel to the screen, and optionally scales it with
// its distance to the camera so it reads the same size near and far.

#include "engine/world.h"

namespace frontend {

class UIBillboard : public engine::Behaviour {
 public:
  static constexpr float kDistanceUnit = 100;  // scaleMultiplier is the scale per this many units

  bool scaleWithDistance = false;
  float scaleMultiplier = 1;
  engine::Ref<engine::SceneObject> camTrans;  // the main camera, found on wake
  float size = 0;                              // last measured distance to the camera

  void onWake() override;
  void onFrame() override;
};

}  // namespace frontend
