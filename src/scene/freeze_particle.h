#pragma once
// Holds a particle effect still once it has played for `freezeAt` seconds,
// like sparks caught in a photograph.

#include "engine/particles.h"
#include "engine/world.h"

namespace scene {

class freezeParticle : public engine::Behaviour {
 public:
  float freezeAt = 0;
  engine::Ref<engine::ParticleSystem> particle;
  float time = 0;

  void onFrame() override {
    time += world().time().delta();
    if (time > freezeAt && particle) particle->pause();
  }
};

}  // namespace scene
