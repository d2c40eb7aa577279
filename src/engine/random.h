#pragma once
// The world's seeded random source. Its own generator (not the standard
// library's distributions) so a seed gives the same draws on every build.

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { setSeed(seed); }
  void setSeed(uint64_t seed);

  // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int range(int minInclusive, int maxExclusive);
  // Real in [min, max], both bounds included.
  float range(float min, float max);
  // Real in [0, 1], both bounds included.
  float value();
  // A point inside the unit disc.
  glm::vec2 inDisc();
  glm::vec3 inBall();
  uint32_t nextU32();

 private:
  uint64_t next();
  uint64_t s_[2];
};

}  // namespace engine
