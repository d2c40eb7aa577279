#include "frontend/ui_joystick.h"

#include <algorithm>
#include <glm/glm.hpp>

#include "engine/widgets.h"

namespace frontend {

// The stick hears the pointer through the widget on its own object, so a
// finger, the mouse and the keyboard mapping all drag it the same way.
void UIJoystick::onStart() {
  auto* widget = sceneObject().component<engine::Widget>();
  if (!widget) return;
  pointerSubscriptions_.push_back(widget->pressed.subscribe([this](glm::vec2) { BeginDrag(); }));
  pointerSubscriptions_.push_back(widget->dragged.subscribe([this](glm::vec2 at) { Drag(at); }));
  pointerSubscriptions_.push_back(widget->released.subscribe([this](glm::vec2) { EndDrag(); }));
}

// A tap that never moves walks the unit nowhere.
void UIJoystick::BeginDrag() {
  isDragging = true;
  onDragBegin.raise();
}

// The knob follows the finger but stays within the radius.
void UIJoystick::Drag(glm::vec2 pointer) {
  float length = glm::length(pointer);
  glm::vec2 knob = length > radius && length > 0 ? pointer * (radius / length) : pointer;
  if (target) target->transform().setLocalPosition({knob.x, knob.y, 0});
  position = output(knob, radius);
}

// The knob's offset over the radius; the factor is 1 for every radius above
// 2 and shrinks the output of sticks too small to work.
glm::vec2 UIJoystick::output(glm::vec2 knob, float radius) {
  if (radius <= 0 || radius == 2) return glm::vec2(0);
  float factor = std::clamp((1 - radius) / (2 - radius), 0.0f, 1.0f);
  return knob / radius * factor;
}

void UIJoystick::EndDrag() {
  position = glm::vec2(0);
  if (target) target->transform().setLocalPosition(glm::vec3(0));
  isDragging = false;
  onDragEnd.raise();
}

void UIJoystick::onFrame() {
  if (isDragging && onDrag.size() > 0) onDrag.raise(position);
}

}  // namespace frontend
