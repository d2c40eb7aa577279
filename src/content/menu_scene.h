#pragma once
// The menu scene: the long-lived connection and audio objects, the main
// panel, settings, tutorial, the loading and connection error windows, the
// experience screen, the garage and the upgrade priorities.

#include "engine/widgets.h"
#include "engine/world.h"

namespace content {

// The menu's navigation controls, where a player (or the autopilot) finds them.
class MenuLinks : public engine::Component {
 public:
  engine::Ref<engine::Button> settings, garage, priorities, rate;
  engine::Ref<engine::SceneObject> garagePanel, prioritiesPanel, experiencePanel;
  engine::Ref<engine::Button> closeGarage, closePriorities;
};

void buildMenu(engine::World& world);

// The parts of the menu, each in its own file.
void buildGarage(engine::World& world, engine::SceneObject& canvas, MenuLinks& links, engine::SceneObject& topNavBar,
                 engine::SceneObject& mainCamera);
void buildPriorities(engine::World& world, engine::SceneObject& canvas, MenuLinks& links);

}  // namespace content
