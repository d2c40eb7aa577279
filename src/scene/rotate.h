#pragma once
// Turns its object about its own vertical axis at a steady rate.

#include "engine/world.h"

namespace scene {

class Rotate : public engine::Behaviour {
 public:
  float rotSpeed = 3;  // degrees per second

  void onFrame() override { transform().rotate({0, rotSpeed * world().time().delta(), 0}); }
};

}  // namespace scene
