#pragma once
// A component that the interface's pointer routing asks before a touch
// counts on a widget's object; any filter on the object can turn it away.

#include <glm/vec2.hpp>

#include "engine/camera.h"
#include "engine/object.h"

namespace engine {

class PointerFilter {
 public:
  virtual ~PointerFilter() = default;
  // Whether a pointer at this screen point, seen through this camera, may reach the object.
  virtual bool acceptsPointer(glm::vec2 screenPoint, const Camera* eventCamera) const = 0;
};

inline bool pointerAccepted(const SceneObject& object, glm::vec2 screenPoint, const Camera* eventCamera) {
  for (auto& c : object.components())
    if (auto* filter = dynamic_cast<const PointerFilter*>(c.get()); filter && !filter->acceptsPointer(screenPoint, eventCamera))
      return false;
  return true;
}

}  // namespace engine
