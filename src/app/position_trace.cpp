/*
 * Samples a world at most once per whole second of its game time and traces where each living unit
 * its peer owns stands.
 */
#include "app/position_trace.h"

#include <cmath>

#include "combat/player.h"
#include "engine/trace.h"
#include "net/net_view.h"

namespace app {

namespace {
// Rounds to three decimals: 1.23456 becomes 1235 and then 1.235.
float millimetres(float v) { return std::round(v * 1000.0f) / 1000.0f; }
}  // namespace

void PositionTrace::afterStep(engine::World& world) {
  if (!world.statics<engine::Trace>().enabled()) return;
  const auto second = static_cast<int64_t>(std::floor(world.time().timeExact()));
  // Steps from 1.98 to 2.01 and on to 2.03 write once; a step over several seconds also writes
  // once.
  if (second == second_) return;
  second_ = second;
  engine::World::Scope scope(world);
  // Live units only: a dead one is hidden and waits to go.
  for (combat::Player* unit : world.findAll<combat::Player>()) {
    if (unit->sceneObject().destroyQueued() || !unit->isAlive || !unit->GetView().isMine()) continue;
    const glm::vec3 p = unit->transform().position();
    engine::trace(world, "pos",
                  {{"team", unit->team()},
                   {"view", unit->GetView().viewId()},
                   {"pos", {millimetres(p.x), millimetres(p.y), millimetres(p.z)}}});
  }
}

}  // namespace app
