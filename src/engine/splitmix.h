#pragma once
// splitmix64: one step of a cheap, seeded 64-bit mix. A seed gives the same
// sequence on every machine and build, which is all its users ask of it: the
// seeding of a world's random source, room names, simulated packet loss.

#include <cstdint>

namespace engine {

// Advances the state and returns the next well-mixed value.
constexpr uint64_t splitmix64(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace engine
