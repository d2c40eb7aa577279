/*
 * Routes static spawn and despawn calls to the right pool through a registry held in the current
 * world. Spawn looks the pool up by the template's address and makes one on demand; Despawn has
 * only the copy, so it searches the active lists for the owner. Entries can outlive their pool,
 * which is why the walks test each reference before using it.
 */
#include "scene/pool_manager.h"

#include <algorithm>

namespace scene {

namespace {
engine::World& peer() { return engine::World::currentOrDie(); }
}  // namespace

PoolManager::Registry& PoolManager::Pools() { return peer().statics<Registry>(); }

// Null means either no entry or an entry whose pool is gone.
Pool* PoolManager::PoolFor(const SceneObject& template_) {
  for (auto& [key, pool] : Pools().Pools)
    if (key == &template_) return pool.get();
  return nullptr;
}

void PoolManager::Add(Pool& pool) {
  if (!pool.template_) {
    peer().log().error("Prefab of pool: " + pool.name() + " is empty! Can't add pool to Pools Dictionary.");
    return;
  }
  auto& pools = Pools().Pools;
  bool known = std::any_of(pools.begin(), pools.end(), [&](auto& e) { return e.first == pool.template_.get(); });
  // The first pool registered for a template keeps the entry; a later one is refused, not swapped
  // in.
  if (known) {
    peer().log().error("Pool with prefab " + pool.template_->name() + " has already been added to Pools Dictionary.");
    return;
  }
  pools.emplace_back(pool.template_.get(), Ref<Pool>(pool));
}

Pool* PoolManager::CreatePool(SceneObject& template_, int preLoad, bool limit, int maxCount) {
  auto& pools = Pools().Pools;
  if (std::any_of(pools.begin(), pools.end(), [&](auto& e) { return e.first == &template_; })) {
    peer().log().error("Pool Manager already contains Pool for prefab: " + template_.name());
    return nullptr;
  }
  SceneObject& holder = peer().createObject("Pool " + template_.name());
  Pool& pool = holder.addComponent<Pool>();  // wakes at once and finds no template yet
  // All settings must be in place before StartUp, which registers by template_ and preloads by
  // preLoad.
  pool.template_ = Ref<SceneObject>(template_);
  pool.preLoad = preLoad;
  pool.limit = limit;
  pool.maxCount = maxCount;
  pool.StartUp();
  return &pool;
}

SceneObject* PoolManager::Spawn(SceneObject& template_, glm::vec3 position, glm::quat rotation) {
  Pool* pool = PoolFor(template_);
  if (!pool) {
    // Every match makes these pools anew: said once a run, for whoever reads how the game works.
    if (Pools().announced.insert(template_.name()).second)
      peer().log().debug("Prefab not found in existing pool: " + template_.name() + " New Pool has been created.");
    // A pool made on demand has no preload and no cap, so it grows to as many copies as are in use
    // at once.
    pool = CreatePool(template_, 0, false, 0);
    if (!pool) return nullptr;
  }
  return pool->Spawn(position, rotation);
}

void PoolManager::Despawn(SceneObject& copy, float time) {
  Pool* pool = GetPool(copy);
  if (!pool) return;
  // Zero or a negative time despawns within this call; a positive one starts a routine on the
  // pool.
  if (time > 0)
    pool->Despawn(copy, time);
  else
    pool->Despawn(copy);
}

// Only active lists are searched, so a copy that is already idle ends in the error below and null.
Pool* PoolManager::GetPool(SceneObject& copy) {
  for (auto& [key, pool] : Pools().Pools) {
    if (!pool) continue;
    for (auto& r : pool->active)
      if (r.get() == &copy) return pool.get();
  }
  peer().log().error("PoolManager couldn't find Pool for instance: " + copy.name());
  return nullptr;
}

// Despawns every active copy, the head of the list included.
void PoolManager::DeactivatePool(SceneObject& template_) {
  Pool* pool = PoolFor(template_);
  if (!pool) {
    peer().log().error("PoolManager couldn't find Pool for prefab to deactivate: " + template_.name());
    return;
  }
  for (int i = static_cast<int>(pool->active.size()) - 1; i >= 0; --i) {
    // Despawn runs hooks that may despawn further copies. If the hook at i = 2 of 3 removes
    // another one, a single copy is left and i = 1 must be skipped.
    if (i >= static_cast<int>(pool->active.size())) continue;
    if (SceneObject* copy = pool->active[static_cast<size_t>(i)].get())
      pool->Despawn(*copy);
    else
      pool->active.erase(pool->active.begin() + i);
  }
}

void PoolManager::DestroyAllInactive(bool limitToPreLoad) {
  auto pools = Pools().Pools;  // a pool's farewell must not disturb the walk
  for (auto& [key, pool] : pools)
    if (pool) pool->DestroyUnused(limitToPreLoad);
}

void PoolManager::DestroyPool(SceneObject& template_) {
  auto& pools = Pools().Pools;
  auto it = std::find_if(pools.begin(), pools.end(), [&](auto& e) { return e.first == &template_; });
  if (it == pools.end()) {
    peer().log().error("PoolManager couldn't find Pool for prefab to destroy: " + template_.name());
    return;
  }
  if (Pool* pool = it->second.get()) peer().destroy(pool->sceneObject());
  pools.erase(it);
}

void PoolManager::DestroyAllPools() {
  // The list is moved out first, so whatever reaches the registry while the pools are destroyed
  // finds it empty and cannot disturb this walk.
  auto pools = std::move(Pools().Pools);
  Pools().Pools.clear();
  for (auto& [key, pool] : pools)
    if (pool) peer().destroy(pool->sceneObject());
}

// Only the entries go; announced stays, so the message about a pool made on demand is not repeated
// for the same template name in the next scene of this world.
void PoolManager::onDestroyed() { world().statics<Registry>().Pools.clear(); }

}  // namespace scene
