#include "frontend/ui_restart_button.h"

#include "frontend/ui_main.h"

namespace frontend {

void UIRestartButton::onWake() {
  onMessage(kEnterPlay, [this] { EnterPlay(); });
  sceneLoaded_ = world().sceneLoaded().subscribe([this](int) { callLater(kEnterPlay, kPlayDelay); });
}

// Without a menu nothing starts, and the request still goes.
void UIRestartButton::EnterPlay() {
  if (UIMain* menu = world().findFirst<UIMain>()) menu->Play(false);
  sceneLoaded_.reset();
  world().destroy(sceneObject());
}

}  // namespace frontend
