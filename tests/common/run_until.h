#pragma once
// Running until something holds: a simulation (a session, with every peer
// and the network between them, or a single world) frame by fixed frame,
// or real sockets on the wall clock.

#include <chrono>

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

// Real time: calls tick until the condition holds or the seconds have passed;
// returns whether it held.
template <class Tick, class F>
bool tickUntil(Tick tick, double seconds, F condition) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  while (!condition()) {
    if (Clock::now() > end) return false;
    tick();
  }
  return true;
}

}  // namespace test_support
