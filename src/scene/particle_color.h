#pragma once
// Recolours a set of particle systems, each keeping its own transparency.

#include <glm/vec4.hpp>
#include <vector>

#include "engine/particles.h"
#include "engine/world.h"

namespace scene {

class ParticleColor : public engine::Behaviour {
 public:
  std::vector<engine::Ref<engine::ParticleSystem>> particles;

  void SetColor(glm::vec4 color) {
    for (auto& p : particles)
      if (p) p->main.startColor = glm::vec4(color.r, color.g, color.b, p->main.startColor.a);
  }
};

}  // namespace scene
