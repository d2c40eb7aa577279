/*
 * Toggles the exit window with the back key and wires its two buttons, one asking the application
 * to quit and the other hiding the window.
 */
#include "frontend/back_button.h"

#include "engine/application.h"
#include "engine/input.h"

namespace frontend {

void backButton::onStart() {
  // Either button may be unset; its subscription is then simply not made.
  if (quitControl) quit_ = quitControl->clicked.subscribe([this] { quitGame(); });
  if (stayControl) stay_ = stayControl->clicked.subscribe([this] {
    if (exitWindow) exitWindow->setActive(false);
  });
}

void backButton::onFrame() {
  if (!exitWindow || !engine::input().keyDown(kBackKey)) return;
  exitWindow->setActive(!exitWindow->activeInTree());
}

void backButton::quitGame() { engine::requestQuit(world()); }

bool backButton::exitWindowOpen(engine::World& world) {
  for (backButton* back : world.findAll<backButton>())
    if (back->exitWindow && back->exitWindow->activeInTree()) return true;
  return false;
}

}  // namespace frontend
