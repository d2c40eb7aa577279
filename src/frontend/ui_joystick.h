#pragma once
// The on-screen movement stick: a drag becomes a 2-vector of length at most 1,
// reported every frame while the drag lasts, so a finger held still keeps
// the unit walking.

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
  engine::Ref<engine::SceneObject> target;  // the knob: a child of the stick that follows the finger
  float radius = 50;                        // interface units the knob may move from the centre
  glm::vec2 position{0};
  bool isDragging = false;

  // Pointer input: where the finger is, in interface units from the stick's
  // centre (the pointer projected onto the stick's own plane). A drag's
  // start only takes hold; the knob moves with the finger's movement.
  void BeginDrag();
  void Drag(glm::vec2 pointer);
  void EndDrag();

  // The stick's output for a knob at this offset from the centre.
  static glm::vec2 output(glm::vec2 knob, float radius);

  void onStart() override;
  void onFrame() override;

 private:
  std::vector<engine::Subscription> pointerSubscriptions_;
};

}  // namespace frontend
