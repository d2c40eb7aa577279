#pragma once
// A camera as data: what it shows (a mask of layers) and how wide. The
// renderer draws through the main camera; game code hides layers with it.

#include <cstdint>

#include "engine/object.h"

namespace engine {

class Camera : public Component {
 public:
  uint32_t cullingMask = ~uint32_t{0};
  float fieldOfView = 60.0f;
  bool isMain = false;
};

}  // namespace engine
