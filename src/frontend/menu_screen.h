#pragma once
// A screen of the menu that stands alone (the garage, the upgrades, the
// settings, the experience screen, the tutorial): while one shows, what it
// covers (the main panel, the social links) hides, so no control of the menu
// lies under it or takes a click meant for it. The last one to close shows
// them again, in the same moment, so a control under them can be pressed at
// once.

#include <vector>

#include "engine/world.h"

namespace frontend {

class MenuScreen : public engine::Behaviour {
 public:
  std::vector<engine::Ref<engine::SceneObject>> covers;

  void onEnabled() override;
  void onDisabled() override;

 private:
  void showCovered(bool shown);
};

}  // namespace frontend
