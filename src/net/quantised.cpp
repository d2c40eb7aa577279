/*
 * Turns floats into small integers for the wire and back, so each packing function and its reader
 * must agree on step, range and bit order. Positions and velocities saturate at the int16 limits,
 * whereas yaw wraps round. Non-finite input still gives a usable value: a limit or zero per axis,
 * the identity rotation, or yaw zero.
 */
#include "net/quantised.h"

#include <algorithm>
#include <cmath>

namespace net {

namespace {

// NaN goes to 0 rather than to whatever the conversion makes of it.
int16_t toSteps(float value, float step) {
  if (!std::isfinite(value)) return value > 0 ? INT16_MAX : (value < 0 ? INT16_MIN : 0);
  const float steps = std::round(value / step);
  // Clamped while still a float, because converting an out-of-range float to int16_t is undefined.
  return static_cast<int16_t>(std::clamp(steps, static_cast<float>(INT16_MIN), static_cast<float>(INT16_MAX)));
}

constexpr int kComponentBits = 10;
constexpr uint32_t kComponentMax = (1u << kComponentBits) - 1;
constexpr float kComponentRange = 0.70710678f;  // no component but the largest exceeds 1/sqrt 2

// Maps the range onto 0..1023. Zero lands on 511.5, rounds to 512 and unpacks as about 0.0007, so
// it does not survive exactly.
uint32_t packComponent(float c) {
  const float unit = (std::clamp(c, -kComponentRange, kComponentRange) + kComponentRange) / (2 * kComponentRange);
  return static_cast<uint32_t>(std::lround(unit * kComponentMax));
}

float unpackComponent(uint32_t bits) {
  return static_cast<float>(bits) / kComponentMax * (2 * kComponentRange) - kComponentRange;
}

}  // namespace

PackedPosition PackedPosition::from(glm::vec3 m) {
  return {{toSteps(m.x, kPositionStep), toSteps(m.y, kPositionStep), toSteps(m.z, kPositionStep)}};
}

glm::vec3 PackedPosition::metres() const { return glm::vec3(cm[0], cm[1], cm[2]) * kPositionStep; }

PackedVelocity PackedVelocity::from(glm::vec3 v) {
  return {{toSteps(v.x, kVelocityStep), toSteps(v.y, kVelocityStep), toSteps(v.z, kVelocityStep)}};
}

glm::vec3 PackedVelocity::metresPerSecond() const {
  return glm::vec3(cmPerSecond[0], cmPerSecond[1], cmPerSecond[2]) * kVelocityStep;
}

PackedRotation PackedRotation::from(glm::quat q) {
  float c[4] = {q.x, q.y, q.z, q.w};
  float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3]);
  // No direction can be recovered here, so identity (w first) is packed; its length is 1, which
  // ends the recursion.
  if (!std::isfinite(length) || length == 0.0f) return from(glm::quat(1, 0, 0, 0));
  int largest = 0;
  for (int i = 1; i < 4; ++i) {
    if (std::fabs(c[i]) > std::fabs(c[largest])) largest = i;
  }
  const float sign = c[largest] < 0 ? -1.0f : 1.0f;
  uint32_t bits = static_cast<uint32_t>(largest);
  for (int i = 0; i < 4; ++i) {
    // Three shifts push the index up to bits 30-31, leaving the first kept component in bits
    // 20-29, where rotation() starts reading.
    if (i != largest) bits = (bits << kComponentBits) | packComponent(sign * c[i] / length);
  }
  return {bits};
}

glm::quat PackedRotation::rotation() const {
  const int largest = static_cast<int>(bits >> (3 * kComponentBits));
  float c[4];
  float sum = 0.0f;
  int shift = 2 * kComponentBits;
  for (int i = 0; i < 4; ++i) {
    if (i == largest) continue;
    c[i] = unpackComponent((bits >> shift) & kComponentMax);
    sum += c[i] * c[i];
    shift -= kComponentBits;
  }
  // Rounded or arbitrary bits can make the sum exceed 1, up to 1.5; the floor keeps sqrt from
  // returning NaN.
  c[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
  return glm::normalize(glm::quat(c[3], c[0], c[1], c[2]));
}

PackedYaw PackedYaw::from(float degrees) {
  if (!std::isfinite(degrees)) return {};
  float turn = std::fmod(degrees, 360.0f);
  if (turn < 0) turn += 360.0f;
  // Rounding can reach 65536, as 359.999 degrees does; the mask wraps that to 0.
  return {static_cast<uint16_t>(static_cast<uint32_t>(std::lround(turn / kYawStep)) & 0xFFFFu)};
}

float PackedYaw::degrees() const { return steps * kYawStep; }

glm::quat PackedYaw::rotation() const {
  return glm::angleAxis(glm::radians(degrees()), glm::vec3(0.0f, 1.0f, 0.0f));
}

}  // namespace net
