#include "content/scenes.h"

#include "connection/game_manager.h"
#include "content/arena.h"
#include "content/menu_scene.h"
#include "content/parts.h"
#include "content/pickups.h"
#include "content/scene_props.h"
#include "content/shell.h"
#include "content/ranking_board.h"
#include "content/units.h"
#include "content/version_gate.h"
#include "engine/camera.h"
#include "engine/widgets.h"
#include "frontend/follow_target.h"
#include "frontend/ui_game.h"
#include "frontend/ui_joystick.h"
#include "pickups/pool_manager.h"

namespace content {

namespace {
frontend::UIGame& buildMatchDisplay(engine::World& world) {
  engine::SceneObject& canvas = world.createObject("Game Canvas");
  auto& ui = canvas.addComponent<frontend::UIGame>();
  engine::SceneObject& stick = world.createObject("Move Joystick", &canvas.transform());
  ui.moveControl = engine::Ref<frontend::UIJoystick>(stick.addComponent<frontend::UIJoystick>());
  engine::SceneObject& loading = world.createObject("Loading Screen", &canvas.transform());
  ui.loadingScreen = engine::Ref<engine::SceneObject>(loading);
  engine::SceneObject& health = world.createObject("Local Health", &canvas.transform());
  ui.LocalPlayerHealthSlider = engine::Ref<engine::Slider>(health.addComponent<engine::Slider>());
  engine::SceneObject& death = world.createObject("Death Text", &canvas.transform());
  ui.deathText = engine::Ref<engine::Text>(death.addComponent<engine::Text>());
  return ui;
}

void buildMatch(engine::World& world) {
  engine::SceneObject& camera = world.createObject("Main Camera");
  camera.addComponent<engine::Camera>().isMain = true;
  camera.addComponent<frontend::FollowTarget>();
  world.createObject("PoolManager").addComponent<pickups::PoolManager>();
  buildArena(world);
  std::vector<engine::Transform*> spawns = buildSpawnPoints(world);
  auto& gm = world.createObject("GameManager").addComponent<connection::GameManager>();
  for (engine::Transform* spawn : spawns) gm.teams.push_back({"", engine::Ref<engine::SceneObject>(spawn->sceneObject())});
  frontend::UIGame& display = buildMatchDisplay(world);
  gm.ui = engine::Ref<frontend::UIGame>(display);
  gm.ranking = engine::Ref<progression::Ranking>(buildRankingBoard(world, display.sceneObject()));
  buildPickupSpawners(world);
  buildArenaProps(world);
}
}  // namespace

void registerContent(engine::World& world) {
  registerPartTemplates(world);
  registerUnitTemplates(world);
  registerPickupTemplates(world);
  world.registerScene(kMenuScene, "Menu", buildMenu);
  world.registerScene(kMatchScene, "Match", buildMatch);
}

}  // namespace content
