#include "frontend/ui_joystick.h"

#include <glm/glm.hpp>

namespace frontend {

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
