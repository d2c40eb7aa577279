#include "content/scenes.h"

#include "pickups/pool_manager.h"

namespace content {

namespace {
void buildMenu(engine::World& world) {
  world.createObject("Main Camera");
  world.createObject("PoolManager").addComponent<pickups::PoolManager>();
}
}  // namespace

void registerContent(engine::World& world) { world.registerScene(kMenuScene, "Menu", buildMenu); }

}  // namespace content
