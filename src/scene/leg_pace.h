#pragma once
// Plays a machine's stride at the pace it walks: at the normal rate when it
// moves at full walking speed, slower as it slows, and not at all while it
// stands. A bot's brain reads this playback speed to notice that its bot
// has stood still too long and needs somewhere new to go.

#include <glm/vec3.hpp>

#include "engine/animator.h"
#include "engine/world.h"

namespace scene {

class LegPace : public engine::Behaviour {
 public:
  static constexpr float kFullPace = 9;  // walking speed, units per second, that plays the stride at rate 1

  engine::Ref<engine::Animator> anim;

  void onStart() override;
  void onFrame() override;

 private:
  glm::vec3 lastPos_{0};
};

}  // namespace scene
