/*
 * Walks the children in order, carrying one running position for flat screens and one for upright
 * ones, and writes both into the shown widgets.
 */
#include "frontend/ui_packed_list.h"

#include "engine/widgets.h"

namespace frontend {

void UIPackedList::onLateFrame() {
  glm::vec2 at = first;
  glm::vec2 upright = portraitFirst.value_or(first);
  engine::Transform& list = transform();
  for (int i = 0; i < list.childCount(); ++i) {
    engine::SceneObject& entry = list.child(i).sceneObject();
    auto* widget = entry.component<engine::Widget>();
    if (!widget || !entry.activeFlag()) continue;
    widget->rect.x = at.x;
    widget->rect.y = at.y;
    if (widget->portrait) {
      widget->portrait->x = upright.x;
      widget->portrait->y = upright.y;
    }
    at += step;
    // Advances even past an entry without a portrait rectangle, so both positions count the same
    // entries.
    upright += portraitStep.value_or(step);
  }
}

}  // namespace frontend
