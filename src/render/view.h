#pragma once
// What one camera sees on one screen: its matrices and the projection of
// world points to screen pixels. The world's axes (+x right, +y up, +z
// forward) are mirrored in z for OpenGL, whose cameras look down -z.

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>

#include "engine/camera.h"
#include "engine/world.h"

namespace render {

struct View {
  glm::mat4 viewProjection{1};
  glm::vec3 position{0}, right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
  glm::vec2 screen{1, 1};
  float pixelsPerUnitAtOneUnit = 1;  // screen pixels a unit covers one unit in front of the camera
  uint32_t cullingMask = ~uint32_t{0};

  // The pixel (from the top-left corner) a world point lands on and its
  // distance along the view; nothing when the point is behind the camera.
  std::optional<glm::vec2> project(glm::vec3 point, float* depth = nullptr) const;
};

inline constexpr float kNearPlane = 0.1f;
inline constexpr float kFarPlane = 500.0f;

View viewThrough(const engine::Camera& camera, glm::vec2 screen);
// The view of the first shown main camera (any shown camera when none is
// marked main); nothing when the world has no camera.
std::optional<View> mainView(engine::World& world, glm::vec2 screen);

}  // namespace render
