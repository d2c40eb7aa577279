#pragma once
// The on-screen movement stick: a drag becomes a 2-vector of length at most 1,
// reported every frame while the drag lasts.

#include <glm/vec2.hpp>

#include <vector>

#include "engine/event.h"
#include "engine/world.h"

namespace frontend {

class UIJoystick : public engine::Behaviour {
 public:
  engine::Event<> onDragBegin;
  engine::Event<glm::vec2> onDrag;
  engine::Event<> onDragEnd;
  float radius = 50;  // interface units the knob may move from the centre
  glm::vec2 position{0};
  bool isDragging = false;

  // Pointer input, in interface units from the stick's centre.
  void BeginDrag(glm::vec2 offset);
  void Drag(glm::vec2 offset);
  void EndDrag();

  void onStart() override;
  void onFrame() override;

 private:
  std::vector<engine::Subscription> pointerSubscriptions_;
};

}  // namespace frontend
