/*
 * Fills a world with the game's templates and its two scenes, and assembles the match scene.
 * Templates have to be registered before a scene is built, because the builders look them up by
 * name. Within the match, objects made early are handed to later ones: the camera's follower goes
 * to the display, and the display goes to the game manager and, as the canvas, to the ranking
 * board.
 */
#include "content/scenes.h"

#include "connection/game_manager.h"
#include "content/arena.h"
#include "content/match_display.h"
#include "content/match_watchers.h"
#include "content/menu_scene.h"
#include "content/parts.h"
#include "content/pickups.h"
#include "content/projectiles.h"
#include "content/ranking_board.h"
#include "content/scene_props.h"
#include "content/sounds.h"
#include "content/units.h"
#include "frontend/follow_target.h"
#include "frontend/ui_game.h"
#include "physics/layers.h"
#include "pickups/orb_scatter.h"
#include "scene/pool_manager.h"

namespace content {

namespace {
void buildMatch(engine::World& world) {
  engine::SceneObject& camera = buildMainCamera(world);
  auto& follow = camera.addComponent<frontend::FollowTarget>();
  follow.respawnMask = physics::layerBit(kOverheadLayer);
  world.createObject("PoolManager").addComponent<scene::PoolManager>();
  buildArena(world);
  setProjectileCollisions(world);
  buildProjectilePools(world);
  buildSoundPool(world);
  std::vector<engine::Transform*> spawns = buildSpawnPoints(world);
  auto& gm = world.createObject("GameManager").addComponent<connection::GameManager>();
  // One team per spawn point, in the order buildSpawnPoints returns them, so that order decides
  // each team's index.
  for (engine::Transform* spawn : spawns) gm.teams.push_back({"", engine::Ref<engine::SceneObject>(spawn->sceneObject())});
  frontend::UIGame& display = buildMatchDisplay(world, follow);
  gm.ui = engine::Ref<frontend::UIGame>(display);
  gm.ranking = engine::Ref<progression::Ranking>(buildRankingBoard(world, display.sceneObject()));
  watchMatchManager(gm);
  buildPickupSpawners(world);
  buildOrbPools(world);
  world.createObject("OrbScatter").addComponent<pickups::OrbScatter>();
  buildArenaProps(world);
}
}  // namespace

void registerContent(engine::World& world) {
  registerPartTemplates(world);
  registerSoundTemplates(world);
  registerProjectileTemplates(world);
  // A unit's builder looks up the orb templates, which are registered only on the next line, so no
  // unit may be built before that has run.
  registerUnitTemplates(world);
  registerPickupTemplates(world);
  world.registerScene(kMenuScene, "Menu", buildMenu);
  world.registerScene(kMatchScene, "Match", buildMatch);
}

}  // namespace content
