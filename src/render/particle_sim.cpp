#include "render/particle_sim.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

namespace render {

namespace {
// A well-mixed 32-bit hash, so each particle's direction depends only on its
// system's seed, its play and its number.
uint32_t mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}
float unit(uint32_t h) { return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000); }

// Mostly upwards and outwards, like sparks and dust.
glm::vec3 direction(uint32_t seed, int plays, int index) {
  uint32_t h = mix(seed * 0x9E3779B9U ^ mix(static_cast<uint32_t>(plays) * 0x85EBCA6BU + static_cast<uint32_t>(index)));
  float yaw = unit(h) * glm::two_pi<float>();
  float rise = 0.15f + 0.85f * unit(mix(h));
  float across = std::sqrt(1 - rise * rise);
  return {across * std::sin(yaw), rise, across * std::cos(yaw)};
}
}  // namespace

void particleSprites(const engine::ParticleSystem& system, glm::vec3 origin, float age, std::vector<Sprite>& out) {
  const auto& m = system.main;
  if (age < 0 || m.duration <= 0 || m.maxParticles <= 0) return;
  if (!m.loop && age > m.duration) return;
  for (int i = 0; i < m.maxParticles; ++i) {
    // A loop spreads the births over its duration; a single shot bursts at once.
    float born = m.loop ? m.duration * static_cast<float>(i) / static_cast<float>(m.maxParticles) : 0.0f;
    if (age < born) continue;
    float life = m.loop ? std::fmod(age - born, m.duration) : age;
    float left = 1 - life / m.duration;
    glm::vec3 at = origin + direction(system.randomSeed, system.playCount(), i) * m.startSpeed * life;
    out.push_back({at, m.startSize, {glm::vec3(m.startColor), m.startColor.a * left}});
  }
}

ParticleClock::Track& ParticleClock::track(const engine::ParticleSystem& system) {
  for (Track& t : tracks_)
    if (t.system.get() == &system) return t;
  // Reuse the place of a system that is gone before growing.
  for (Track& t : tracks_)
    if (!t.system) {
      t = Track{engine::Ref<engine::ParticleSystem>(const_cast<engine::ParticleSystem&>(system))};
      return t;
    }
  return tracks_.emplace_back(Track{engine::Ref<engine::ParticleSystem>(const_cast<engine::ParticleSystem&>(system))});
}

float ParticleClock::age(const engine::ParticleSystem& system, double now) {
  if (system.isStopped()) return -1;
  Track& t = track(system);
  if (t.plays != system.playCount()) {
    t.plays = system.playCount();
    t.started = now;
    t.pausedAge = -1;
  }
  if (system.isPaused()) {
    if (t.pausedAge < 0) t.pausedAge = static_cast<float>(now - t.started);
    return t.pausedAge;
  }
  if (t.pausedAge >= 0) {
    // Play goes on from where the pause froze it.
    t.started = now - t.pausedAge;
    t.pausedAge = -1;
  }
  return static_cast<float>(now - t.started);
}

}  // namespace render
