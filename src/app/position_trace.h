#pragma once
// The trace's "pos" lines: once every second of game time, where each unit
// that this peer owns stands, so that a reader of the trace can follow
// every machine between the events that name it.

#include <cstdint>

#include "engine/world.h"

namespace app {

class PositionTrace {
 public:
  // After each step of the peer's world; writes only when the step crossed
  // into a new second and the world's trace is on.
  void afterStep(engine::World& world);

 private:
  int64_t second_ = -1;  // the last whole second written
};

}  // namespace app
