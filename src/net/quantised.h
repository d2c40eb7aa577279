#pragma once
// Quantised forms of what a unit's state update carries: position to the
// centimetre, velocity to the centimetre a second, rotation as its smallest
// three components in 32 bits, or a yaw alone for a body that only turns
// about the up axis. A value holds the integers exactly as they travel, so
// the sender reads back what every receiver decodes.

#include <array>
#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace net {

// Centimetres in an i16 reach ±327.67 m: the arena and well beyond; anything
// outside is held at the edge.
inline constexpr float kPositionStep = 0.01f;     // metres
inline constexpr float kVelocityStep = 0.01f;     // metres a second
inline constexpr float kYawStep = 360.0f / 65536.0f;  // degrees

struct PackedPosition {
  std::array<int16_t, 3> cm{};
  static PackedPosition from(glm::vec3 metres);
  glm::vec3 metres() const;
  bool operator==(const PackedPosition&) const = default;
};

struct PackedVelocity {
  std::array<int16_t, 3> cmPerSecond{};
  static PackedVelocity from(glm::vec3 metresPerSecond);
  glm::vec3 metresPerSecond() const;
  bool operator==(const PackedVelocity&) const = default;
};

// The largest component is left out (its sign made positive, since q and -q
// are the same rotation) and rebuilt from the other three: two bits name it,
// ten bits hold each of the others in [-1/sqrt 2, 1/sqrt 2].
struct PackedRotation {
  uint32_t bits = 0;
  static PackedRotation from(glm::quat rotation);
  glm::quat rotation() const;
  bool operator==(const PackedRotation&) const = default;
};

// A heading in [0, 360) degrees about the up axis, in 1/65536 of a turn.
struct PackedYaw {
  uint16_t steps = 0;
  static PackedYaw from(float degrees);
  float degrees() const;
  glm::quat rotation() const;  // the heading as a rotation about +y
  bool operator==(const PackedYaw&) const = default;
};

}  // namespace net
