#include "frontend/ui_joystick.h"

#include <glm/glm.hpp>

#include "engine/widgets.h"

namespace frontend {

// The stick hears the pointer through the widget on its own object, so a
// finger, the mouse and the keyboard mapping all drag it the same way.
void UIJoystick::onStart() {
  auto* widget = sceneObject().component<engine::Widget>();
  if (!widget) return;
  pointerSubscriptions_.push_back(widget->pressed.subscribe([this](glm::vec2 at) { BeginDrag(at); }));
  pointerSubscriptions_.push_back(widget->dragged.subscribe([this](glm::vec2 at) { Drag(at); }));
  pointerSubscriptions_.push_back(widget->released.subscribe([this](glm::vec2) { EndDrag(); }));
}

void UIJoystick::BeginDrag(glm::vec2 offset) {
  isDragging = true;
  onDragBegin.raise();
  Drag(offset);
}

void UIJoystick::Drag(glm::vec2 offset) {
  float length = glm::length(offset);
  if (length > radius) offset *= radius / length;
  position = radius > 0 ? offset / radius : glm::vec2(0);
}

void UIJoystick::EndDrag() {
  isDragging = false;
  position = glm::vec2(0);
  onDragEnd.raise();
}

void UIJoystick::onFrame() {
  if (isDragging) onDrag.raise(position);
}

}  // namespace frontend
