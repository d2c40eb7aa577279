#pragma once
// Sound for the window: the shown world hears through the sound device (the
// recorder when none opens), from its main camera. A scene that puts no
// audio listener anywhere gets one on its main camera when it loads.

#include "engine/event.h"
#include "engine/world.h"

namespace app {

class WindowAudio {
 public:
  // device: open the system's sound device; false keeps the silent recorder.
  void install(engine::World& world, bool device);

 private:
  engine::Subscription sceneLoaded_;
};

// Puts a listener on the world's main camera unless the scene has one already.
void listenFromMainCamera(engine::World& world);

}  // namespace app
