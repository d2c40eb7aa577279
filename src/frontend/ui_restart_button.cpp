#include "frontend/ui_restart_button.h"

#include "frontend/ui_main.h"

namespace frontend {

void UIRestartButton::onWake() {
  sceneLoaded_ = world().sceneLoaded().subscribe([this](int) { startRoutine(enterPlayShortly()); });
}

engine::Routine UIRestartButton::enterPlayShortly() {
  co_await engine::WaitForSeconds(kPlayDelay);
  EnterPlay();
}

// Without a menu nothing starts, and the request still goes.
void UIRestartButton::EnterPlay() {
  if (UIMain* menu = world().findFirst<UIMain>()) menu->Play(false);
  sceneLoaded_.reset();
  world().destroy(sceneObject());
}

}  // namespace frontend
