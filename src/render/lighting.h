#pragma once
// The one light of every scene: a sun from above and behind the arena's
// south side, and an ambient term so faces turned away still read. Shapes
// carry linear colours; the screen shows them encoded for display.

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

namespace render::lighting {

inline const glm::vec3 kSunDirection = glm::normalize(glm::vec3(-0.35f, -1.0f, 0.45f));  // where the light goes
inline constexpr glm::vec3 kSunColour{0.62f, 0.6f, 0.56f};
inline constexpr glm::vec3 kAmbient{0.42f, 0.44f, 0.5f};
inline constexpr float kDisplayGamma = 2.2f;
// What shows where nothing is drawn.
inline constexpr glm::vec3 kBackground{0.035f, 0.045f, 0.07f};

inline glm::vec3 shade(glm::vec3 colour, glm::vec3 normal) {
  float facing = std::max(glm::dot(glm::normalize(normal), -kSunDirection), 0.0f);
  return colour * (kAmbient + kSunColour * facing);
}
inline glm::vec3 toDisplay(glm::vec3 linear) {
  return glm::pow(glm::clamp(linear, 0.0f, 1.0f), glm::vec3(1 / kDisplayGamma));
}

}  // namespace render::lighting
