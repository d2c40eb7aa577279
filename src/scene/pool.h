#pragma once
// One pool of reusable copies of a template. Copies are spawned by taking the
// idle copy that has waited longest (or making a new one) and despawned by
// deactivating them, so a warm match creates and destroys nothing.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/world.h"

namespace scene {

using engine::SceneObject;
using engine::Ref;

// A copy and the seconds to wait before it goes back to its pool.
struct PoolTimeObject {
  Ref<SceneObject> instance;
  float time = 0;
};

class Pool : public engine::Behaviour {
 public:
  // What is copied ("template" in designer terms). A pool without one does nothing.
  Ref<SceneObject> template_;
  int preLoad = 0;
  bool limit = false;
  int maxCount = 0;
  std::vector<Ref<SceneObject>> active;    // in use, in spawn order
  std::vector<Ref<SceneObject>> inactive;  // idle, in the order they became idle
  int activeQ = 0;                        // next active copy to reuse at the cap

  int totalCount() const { return static_cast<int>(active.size() + inactive.size()); }

  // Registers the pool and makes its first copies; runs when the pool wakes.
  void StartUp();
  void PreLoad();
  SceneObject* Spawn(glm::vec3 position, glm::quat rotation);
  void Despawn(SceneObject& copy);
  void Despawn(SceneObject& copy, float time);
  void DestroyUnused(bool limitToPreLoad);
  void DestroyCount(int count);
  void Rename(engine::Transform& copy);

  void onWake() override { StartUp(); }
  void onDestroyed() override;

 private:
  engine::Routine DespawnInTime(PoolTimeObject timed);
  SceneObject& MakeCopy(glm::vec3 position, glm::quat rotation);
  void AdoptAsChild(SceneObject& copy);
  bool Holds(const std::vector<Ref<SceneObject>>& list, const SceneObject& copy) const;
};

}  // namespace scene
