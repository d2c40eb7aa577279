#pragma once
// A particle system as data: what the effects code sets (duration, colour,
// seed) and its play state. The renderer draws the particles from this.

#include <cstdint>
#include <glm/vec4.hpp>

#include "engine/object.h"

namespace engine {

class ParticleSystem : public Component {
 public:
  struct Main {
    float duration = 1.0f;
    bool loop = false;
    glm::vec4 startColor{1, 1, 1, 1};
    float startSize = 0.2f;
    float startSpeed = 2.0f;
    int maxParticles = 32;
  };
  Main main;
  uint32_t randomSeed = 0;

  void play() {
    state_ = State::Playing;
    ++plays_;
  }
  void stop() { state_ = State::Stopped; }
  void pause() {
    if (state_ == State::Playing) state_ = State::Paused;
  }
  bool isPlaying() const { return state_ == State::Playing; }
  bool isPaused() const { return state_ == State::Paused; }
  bool isStopped() const { return state_ == State::Stopped; }
  int playCount() const { return plays_; }

 private:
  enum class State { Stopped, Playing, Paused };
  State state_ = State::Stopped;
  int plays_ = 0;
};

}  // namespace engine
