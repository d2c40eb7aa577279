#include "frontend/ui_restart_button.h"

#include "frontend/ui_main.h"

namespace frontend {

void UIRestartButton::onWake() {
  onMessage("EnterPlay", [this] { EnterPlay(); });
  loaded_ = world().sceneLoaded().subscribe([this](int) { callLater("EnterPlay", kPlayDelay); });
}

// A menu with too few unlocks shows its tutorial first, as a pressed Play would.
void UIRestartButton::EnterPlay() {
  if (auto* menu = world().findFirst<UIMain>()) menu->Play(false);
  loaded_.reset();
  world().destroy(sceneObject());
}

}  // namespace frontend
