#pragma once
// A platform that travels up and down between its placed height and `range`
// above it, starting `Phase` percent of the way up.

#include <glm/vec3.hpp>

#include "engine/world.h"

namespace scene {

class Cycle_moving : public engine::Behaviour {
 public:
  float movSpeed = 2;  // units per second
  float range = 1;
  float Phase = 0;  // percent of range; kept within 1 and 100 at start
  int n = 1;        // 1 going up, -1 going down
  glm::vec3 StartPosition{0};
  float StartPhase = 0;

  void onStart() override;
  void onFrame() override;
};

}  // namespace scene
