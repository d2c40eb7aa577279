#pragma once
// How a particle system looks at a moment, worked out from its settings, its
// seed and the time since it started playing: nothing is stored per particle,
// so thousands of pooled effects cost nothing while they wait.

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/particles.h"

namespace render {

struct Sprite {
  glm::vec3 centre;
  float size;
  glm::vec4 colour;  // linear
};

// Appends the live particles of a system that has played for age seconds,
// from origin. A looping system keeps emitting; a single shot bursts at once
// and fades over its duration.
void particleSprites(const engine::ParticleSystem& system, glm::vec3 origin, float age, std::vector<Sprite>& out);

// Remembers when each system started its current play, by its play count,
// and where a paused one stopped.
class ParticleClock {
 public:
  // Room for the systems that play at once in a busy fight, so none of them
  // makes the list grow mid-match.
  static constexpr size_t kReservedSystems = 512;
  ParticleClock() { tracks_.reserve(kReservedSystems); }

  // Seconds the system has played at game time now; negative when it shows nothing.
  float age(const engine::ParticleSystem& system, double now);

 private:
  struct Track {
    engine::Ref<engine::ParticleSystem> system;
    int plays = -1;
    double started = 0;
    float pausedAge = -1;
  };
  Track& track(const engine::ParticleSystem& system);
  std::vector<Track> tracks_;
};

}  // namespace render
