/*
 * Turns a camera and a screen size into a View, projects world points through it to pixels, and
 * picks the camera that the frame is seen through.
 */
#include "render/view.h"

#include <glm/gtc/matrix_transform.hpp>

namespace render {

View viewThrough(const engine::Camera& camera, glm::vec2 screen) {
  View v;
  const engine::Transform& t = camera.transform();
  v.position = t.position();
  glm::quat rotation = t.rotation();
  v.right = rotation * glm::vec3(1, 0, 0);
  v.up = rotation * glm::vec3(0, 1, 0);
  v.forward = rotation * glm::vec3(0, 0, 1);
  v.screen = screen;
  v.cullingMask = camera.cullingMask;
  // Moves the camera to the origin first, then undoes its rotation. The mirror below then turns a
  // point 10 units ahead from z = 10 to z = -10, where the projection expects it.
  glm::mat4 worldToCamera = glm::mat4_cast(glm::inverse(rotation)) * glm::translate(glm::mat4(1), -v.position);
  glm::mat4 mirrorZ = glm::scale(glm::mat4(1), glm::vec3(1, 1, -1));
  float fovY = glm::radians(camera.fieldOfView);
  float aspect = screen.y > 0 ? screen.x / screen.y : 1;
  v.viewProjection = glm::perspective(fovY, aspect, kNearPlane, kFarPlane) * mirrorZ * worldToCamera;
  // A screen 1080 pixels high with a 90 degree field gives 1080 / (2 * 1) = 540.
  v.pixelsPerUnitAtOneUnit = screen.y / (2 * std::tan(fovY / 2));
  return v;
}

std::optional<glm::vec2> View::project(glm::vec3 point, float* depth) const {
  float along = glm::dot(point - position, forward);
  // Tested before the division below, since clip.w is this same distance and must not be zero or
  // negative.
  if (along <= kNearPlane) return std::nullopt;
  glm::vec4 clip = viewProjection * glm::vec4(point, 1);
  glm::vec2 ndc = glm::vec2(clip) / clip.w;
  if (depth) *depth = along;
  return glm::vec2((ndc.x + 1) / 2 * screen.x, (1 - ndc.y) / 2 * screen.y);
}

std::optional<View> mainView(engine::World& world, glm::vec2 screen) {
  const engine::Camera* chosen = nullptr;
  world.forEachComponent<engine::Camera>([&](const engine::Camera& c) {
    if (!c.isLive()) return;
    // The first live camera holds the place until a main one turns up; a chosen main camera is not
    // replaced.
    if (!chosen || (c.isMain && !chosen->isMain)) chosen = &c;
  });
  if (!chosen) return std::nullopt;
  return viewThrough(*chosen, screen);
}

}  // namespace render
