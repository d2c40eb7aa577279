#pragma once
// Part of the aim area of the match screen: a horizontal drag on it moves its
// content sideways, and the follow camera turns the content's offset into
// the turret's heading. The screen has two, one on either side, so either
// thumb can aim.

#include <glm/vec2.hpp>

#include "engine/widgets.h"

namespace frontend {

class UIAimArea : public engine::Widget {
 public:
  // Whose horizontal offset (rect.x, interface units) carries the aim.
  engine::Ref<engine::Widget> content;

  void BeginDrag() { dragging_ = true; }
  // Pointer movement since the last drag event, in interface units.
  void Drag(glm::vec2 delta) {
    if (dragging_ && content) content->rect.x += delta.x;
  }
  void EndDrag() { dragging_ = false; }
  bool dragging() const { return dragging_; }

 protected:
  // A pointer's drag on the area, as a finger's.
  void onPointerPressed(glm::vec2) override { BeginDrag(); }
  void onPointerDragged(glm::vec2, glm::vec2 moved) override { Drag(moved); }
  void onPointerReleased(glm::vec2, bool) override { EndDrag(); }

 private:
  bool dragging_ = false;
};

}  // namespace frontend
