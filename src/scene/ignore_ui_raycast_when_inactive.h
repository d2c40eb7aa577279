#pragma once
// Lets a touch reach an interface element only while the element is shown,
// so a hidden panel never catches what was meant for what lies beneath.

#include "engine/pointer_filter.h"

namespace scene {

class IgnoreUiRaycastWhenInactive : public engine::Component, public engine::PointerFilter {
 public:
  bool acceptsPointer(glm::vec2, const engine::Camera*) const override { return sceneObject().activeInTree(); }
};

}  // namespace scene
