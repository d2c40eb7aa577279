#pragma once
// The in-match display: covers the screen until the local unit is built,
// holds the movement stick and the local unit's health bar.

#include "engine/widgets.h"
#include "engine/world.h"
#include "frontend/ui_joystick.h"

namespace frontend {

class UIGame : public engine::Behaviour {
 public:
  engine::Ref<UIJoystick> moveControl;
  engine::Ref<engine::SceneObject> loadingScreen;
  engine::Ref<engine::Slider> LocalPlayerHealthSlider;
  engine::Ref<engine::Text> deathText;
  bool isFirePressed = false;

  void HideLoadingScreen() {
    if (loadingScreen) loadingScreen->setActive(false);
  }
  void SetDeathText(const std::string& text) {
    if (deathText) deathText->text = text;
  }
};

}  // namespace frontend
