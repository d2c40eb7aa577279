/*
 * Turns a seed into repeatable draws. Every public draw ends in next(), which steps the two-word
 * state that setSeed fills, so the order of calls decides each result.
 */
#include "engine/random.h"

#include <cmath>

#include "engine/splitmix.h"

namespace engine {

void Random::setSeed(uint64_t seed) {
  // splitmix64 advances the local seed, so the two words differ and cannot both be zero, a state
  // next() could never leave.
  s_[0] = splitmix64(seed);
  s_[1] = splitmix64(seed);
}

// xorshift128+: fast, good enough for gameplay, identical on every platform.
uint64_t Random::next() {
  uint64_t a = s_[0];
  const uint64_t b = s_[1];
  s_[0] = b;
  a ^= a << 23;
  s_[1] = a ^ b ^ (a >> 17) ^ (b >> 26);
  return s_[1] + b;
}

uint32_t Random::nextU32() { return static_cast<uint32_t>(next() >> 32); }

int Random::range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widening first keeps the full int range from overflowing; range(3, 6) has span 3 and yields 3
  // to 5.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  return static_cast<int>(minInclusive + static_cast<int64_t>(next() % span));
}

float Random::value() {
  // 24 bits over (2^24 - 1) so both 0 and 1 can come out.
  return static_cast<float>(next() >> 40) / static_cast<float>((1u << 24) - 1);
}

float Random::range(float min, float max) { return min + (max - min) * value(); }

glm::vec2 Random::inDisc() {
  for (;;) {
    glm::vec2 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f));
    // Rejecting the square's corners keeps the density even.
    if (p.x * p.x + p.y * p.y <= 1.0f) return p;
  }
}

glm::vec3 Random::inBall() {
  for (;;) {
    glm::vec3 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f));
    if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
  }
}

}  // namespace engine
