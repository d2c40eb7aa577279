#pragma once
// The platform's back key (Escape on a desktop) opens the exit window, and
// closes it again; the window offers quitting the game.

#include "engine/input.h"
#include "engine/widgets.h"
#include "engine/world.h"

namespace frontend {

class backButton : public engine::Behaviour {
 public:
  static constexpr const char* kBackKey = engine::keys::kBack;

  engine::Ref<engine::SceneObject> exitWindow;
  engine::Ref<engine::Button> quitControl;  // in the exit window
  engine::Ref<engine::Button> stayControl;  // in the exit window: closes it, as the back key does

  void quitGame();
  // Whether an exit window stands open in this world: what lies under it
  // takes no keys, sticks or buttons meanwhile.
  static bool exitWindowOpen(engine::World& world);

  void onStart() override;
  void onFrame() override;

 private:
  engine::Subscription quit_, stay_;
};

}  // namespace frontend
