#pragma once
// The registry of every pool of this peer, by template. Gameplay spawns and
// despawns through it and never creates or destroys pooled objects itself.
// The registry lives in the peer's world and empties when the scene's
// PoolManager object goes, so each scene builds its own pools.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/world.h"
#include "scene/pool.h"

namespace scene {

class PoolManager : public engine::Behaviour {
 public:
  // Template -> pool, in the order of registration.
  struct Registry {
    std::vector<std::pair<SceneObject*, Ref<Pool>>> Pools;
    std::set<std::string> announced;  // templates whose first pool made on demand was logged
  };
  static Registry& Pools();

  static void Add(Pool& pool);
  static Pool* CreatePool(SceneObject& template_, int preLoad, bool limit, int maxCount);
  static SceneObject* Spawn(SceneObject& template_, glm::vec3 position, glm::quat rotation);
  static void Despawn(SceneObject& copy, float time = 0);
  static Pool* GetPool(SceneObject& copy);
  static void DeactivatePool(SceneObject& template_);
  static void DestroyAllInactive(bool limitToPreLoad);
  static void DestroyPool(SceneObject& template_);
  static void DestroyAllPools();
  // The pool registered for a template, or null.
  static Pool* PoolFor(const SceneObject& template_);

  void onDestroyed() override;
};

}  // namespace scene
