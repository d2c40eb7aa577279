#include "frontend/dont_destroy_manager.h"

namespace frontend {

DontDestroyManager* DontDestroyManager::GetInstance() {
  return engine::World::currentOrDie().statics<Statics>().instance.get();
}

void DontDestroyManager::onWake() {
  auto& statics = world().statics<Statics>();
  if (!statics.instance) {
    statics.instance = engine::Ref<DontDestroyManager>(this);
    world().keepAcrossLoads(sceneObject());
    return;
  }
  // A later copy goes, with everything that came on it; switched off first,
  // so that nothing on it wakes or starts before it is gone.
  if (statics.instance.get() == this) return;
  sceneObject().setActive(false);
  world().destroy(sceneObject());
}

}  // namespace frontend
