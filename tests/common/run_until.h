#pragma once
// Stepping a simulation until something holds, at the fixed frame: a
// session (every peer and the network between them) or a single world.

#include "engine/time.h"

namespace test_support {

// Steps until the condition holds or the time runs out; returns whether it
// held. The condition is asked before every frame and once after the last.
template <class Simulation, class F>
bool runUntil(Simulation& simulation, double seconds, F condition) {
  constexpr double kFramesPerSecond = 60;  // one engine::Time::kFixedFrame each
  for (int i = 0; i < static_cast<int>(seconds * kFramesPerSecond); ++i) {
    if (condition()) return true;
    simulation.step(engine::Time::kFixedFrame);
  }
  return condition();
}

}  // namespace test_support
