#include "scene/cycle_moving.h"

#include <algorithm>

namespace scene {

namespace {
constexpr float kMinPhase = 1, kMaxPhase = 100;
}

void Cycle_moving::onStart() {
  Phase = std::clamp(Phase, kMinPhase, kMaxPhase);
  StartPosition = transform().position();
  StartPhase = range * Phase / 100;
  transform().setPosition(StartPosition + transform().up() * StartPhase);
}

// Turns at either end; the ends are put back exactly, so the travel never drifts.
void Cycle_moving::onFrame() {
  const float top = StartPosition.y + range;
  if (transform().position().y > top) {
    transform().setPosition({StartPosition.x, top, StartPosition.z});
    n = -n;
  }
  if (transform().position().y < StartPosition.y) {
    transform().setPosition(StartPosition);
    n = -n;
  }
  transform().translate(transform().up() * movSpeed * world().time().delta() * static_cast<float>(n));
}

}  // namespace scene
