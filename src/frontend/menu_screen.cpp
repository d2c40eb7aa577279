/*
 * Hides the covered objects when a screen is enabled; on disabling, shows them only if no other
 * screen in the world is live.
 */
#include "frontend/menu_screen.h"

#include <algorithm>

namespace frontend {

void MenuScreen::onEnabled() { showCovered(false); }

void MenuScreen::onDisabled() {
  std::vector<MenuScreen*> screens = world().findAll<MenuScreen>();
  // Skips itself, so its own state can't keep them hidden.
  bool anotherShows = std::any_of(screens.begin(), screens.end(), [this](MenuScreen* s) { return s != this && s->isLive(); });
  if (!anotherShows) showCovered(true);
}

void MenuScreen::showCovered(bool shown) {
  for (const engine::Ref<engine::SceneObject>& covered : covers)
    if (covered) covered->setActive(shown);
}

}  // namespace frontend
