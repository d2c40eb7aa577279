#pragma once
// The tutorial's "how to play" names the controls of the device the player
// uses (keys and mouse, a game controller, a touch screen), and changes when
// the player takes up another one while it is open.

#include <string>

#include "engine/devices.h"
#include "engine/widgets.h"
#include "engine/world.h"

namespace frontend {

class TutorialText : public engine::Behaviour {
 public:
  engine::Ref<engine::Text> text;
  std::string keysAndMouse, controller, touch;
  std::string common;  // what holds on every device, after the controls

  const std::string& controlsFor(engine::PlayDevice device) const;

  void onEnabled() override { show(); }
  void onFrame() override { show(); }

 private:
  void show();
};

}  // namespace frontend
