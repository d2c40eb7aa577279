/*
 * Keeps each copy in one of two lists, active or inactive, and moves it between them instead of
 * destroying it. Waking registers the pool and fills the inactive list; Spawn draws from that list
 * before it considers the cap or makes a new copy, and Despawn appends to it. Hooks run after the
 * lists are updated, so code called from a hook already finds the copy where it belongs.
 */
#include "scene/pool.h"

#include <algorithm>
#include <cstdio>

#include "scene/pool_manager.h"

namespace scene {

// Without a template this returns quietly, because PoolManager::CreatePool adds the component
// first, sets the template afterwards and then calls StartUp again.
void Pool::StartUp() {
  if (!template_) return;
  PoolManager::Add(*this);
  PreLoad();
}

void Pool::PreLoad() {
  if (!template_) {
    world().log().warning("Prefab in pool empty! No Preload happening. Please check references.");
    return;
  }
  // Active copies count too: with preLoad 5 and 2 copies held, 3 are made.
  for (int i = totalCount(); i < preLoad; i = totalCount()) {
    SceneObject& copy = MakeCopy(glm::vec3(0), glm::quat(1, 0, 0, 0));
    AdoptAsChild(copy);
    copy.setActive(false);
    inactive.emplace_back(copy);
  }
}

SceneObject& Pool::MakeCopy(glm::vec3 position, glm::quat rotation) {
  SceneObject& copy = world().instantiate(*template_, position, rotation);
  Rename(copy.transform());
  return copy;
}

void Pool::Rename(engine::Transform& copy) {
  char number[16];
  // MakeCopy calls this before the new copy is in either list, hence the + 1: the first gets 001.
  // Numbers can recur once copies have been destroyed, so a name is no unique key.
  std::snprintf(number, sizeof number, "%03d", totalCount() + 1);
  copy.sceneObject().setName(copy.sceneObject().name() + number);
}

void Pool::AdoptAsChild(SceneObject& copy) {
  if (copy.transform().parent() != &transform()) copy.transform().setParent(&transform(), true);
}

bool Pool::Holds(const std::vector<Ref<SceneObject>>& list, const SceneObject& copy) const {
  return std::any_of(list.begin(), list.end(), [&](const Ref<SceneObject>& r) { return r.get() == &copy; });
}

SceneObject* Pool::Spawn(glm::vec3 position, glm::quat rotation) {
  if (!template_) return nullptr;
  // A copy destroyed behind the pool's back is forgotten rather than handed out.
  std::erase_if(inactive, [](const Ref<SceneObject>& r) { return !r; });
  SceneObject* copy = nullptr;
  bool reused = false;
  if (!inactive.empty()) {
    copy = inactive.front().get();
    inactive.erase(inactive.begin());
  } else if (limit && static_cast<int>(active.size()) >= maxCount && maxCount > 0 &&
             activeQ < static_cast<int>(active.size()) && active[static_cast<size_t>(activeQ)]) {
    // At the cap an active copy is taken over where it stands, without onDespawned. With maxCount
    // 3, activeQ runs 0, 1, 2 and back to 0.
    copy = active[static_cast<size_t>(activeQ)].get();
    activeQ = (activeQ + 1 >= maxCount) ? 0 : activeQ + 1;
    reused = true;
  } else {
    copy = &MakeCopy(glm::vec3(0), glm::quat(1, 0, 0, 0));
  }
  copy->transform().setPosition(position);
  copy->transform().setRotation(rotation);
  AdoptAsChild(*copy);
  // Must precede onSpawned: PoolParticle calls PoolManager::Despawn from that hook, which finds
  // the pool by searching active. A reused copy is still listed, and a second entry would count it
  // twice.
  if (!reused) active.emplace_back(*copy);
  copy->setActive(true);
  copy->callHookInTree(&engine::Behaviour::onSpawned);
  return copy;
}

void Pool::Despawn(SceneObject& copy) {
  if (!Holds(active, copy)) {
    world().log().warning("Can't despawn - Instance not found: " + copy.name() + " in Pool " + name());
    return;
  }
  AdoptAsChild(copy);
  // The copy changes lists before its hook runs, so a second Despawn from onDespawned only logs
  // the warning above. The hook still sees the copy active.
  std::erase_if(active, [&](const Ref<SceneObject>& r) { return r.get() == &copy; });
  inactive.emplace_back(copy);
  copy.callHookInTree(&engine::Behaviour::onDespawned);
  copy.setActive(false);
}

void Pool::Despawn(SceneObject& copy, float time) { startRoutine(DespawnInTime({Ref<SceneObject>(copy), time})); }

// Bound to the copy rather than to one use of it: a copy despawned and spawned
// again before the deadline still goes back at the old deadline.
engine::Routine Pool::DespawnInTime(PoolTimeObject timed) {
  double deadline = world().time().timeExact() + timed.time;
  while (timed.instance && timed.instance->activeInTree() && world().time().timeExact() < deadline)
    co_await engine::NextFrame();
  if (timed.instance && timed.instance->activeInTree()) Despawn(*timed.instance);
}

void Pool::DestroyUnused(bool limitToPreLoad) {
  if (limitToPreLoad) {
    // With 5 idle and preLoad 2, indexes 4, 3 and 2 are destroyed and the two that have waited
    // longest stay.
    for (int i = static_cast<int>(inactive.size()) - 1; i >= preLoad; --i)
      if (SceneObject* o = inactive[static_cast<size_t>(i)].get()) world().destroy(*o);
    if (static_cast<int>(inactive.size()) > preLoad) inactive.resize(static_cast<size_t>(std::max(preLoad, 0)));
    return;
  }
  for (auto& r : inactive)
    if (SceneObject* o = r.get()) world().destroy(*o);
  inactive.clear();
}

void Pool::DestroyCount(int count) {
  int idle = static_cast<int>(inactive.size());
  if (count > idle) {
    world().log().warning("Destroy Count value: " + std::to_string(count) + " is greater than inactive Count: " +
                          std::to_string(idle) + ". Destroying all available inactive objects of type: " +
                          (template_ ? template_->name() : std::string()) +
                          ". Use DestroyUnused(false) instead to achieve the same.");
    DestroyUnused(false);
    return;
  }
  // Takes from the back, so the copies idle for the shortest time go first. count is at most idle
  // here, so back() has an element.
  for (int i = 0; i < count; ++i) {
    if (SceneObject* o = inactive.back().get()) world().destroy(*o);
    inactive.pop_back();
  }
}

void Pool::onDestroyed() {
  active.clear();
  inactive.clear();
}

}  // namespace scene
