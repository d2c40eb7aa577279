#pragma once
// Helpers for spawner tests on the real match scene: the peers' autopilots
// stop once seated and the bots' brains stay off, so no unit walks onto a
// power-up unless a test moves it.

#include <algorithm>
#include <string>
#include <vector>

#include "connection/room_door.h"
#include "common/held_bots.h"
#include "match/match_fixture.h"
#include "pickups/object_spawner.h"
#include "scene/pool_manager.h"

namespace spawner_test {

using match_test::runUntil;
using pickups::ObjectSpawner;

inline bool seatAll(app::Session& s, double seconds = 20) {
  bool seated = match_test::seatInPeace(s, seconds);
  s.step();  // the pilots let go of their sticks
  return seated;
}

inline std::vector<ObjectSpawner*> spawners(engine::World& world) {
  std::vector<ObjectSpawner*> all = world.findAll<ObjectSpawner>();
  std::sort(all.begin(), all.end(), [](auto* a, auto* b) { return a->sceneObject().id() < b->sceneObject().id(); });
  return all;
}

// The first spawner (in scene order) that places this template.
inline ObjectSpawner& spawnerOf(engine::World& world, const std::string& templateName) {
  for (ObjectSpawner* s : spawners(world))
    for (auto& t : s->templates)
      if (t && t->name() == templateName) return *s;
  throw std::runtime_error("no spawner places " + templateName);
}

// The same spawner on another peer.
inline ObjectSpawner& sameSpawner(engine::World& world, const ObjectSpawner& other) {
  return *world.find(other.name())->component<ObjectSpawner>();
}

inline bool holds(const ObjectSpawner& s) { return s.obj && s.obj->activeInTree(); }

// Live copies of a template across all its pool's active list.
inline size_t shownCopies(engine::World& world, const std::string& templateName) {
  engine::World::Scope in(world);
  engine::SceneObject* t = world.templateObject(templateName);
  scene::Pool* pool = t ? scene::PoolManager::PoolFor(*t) : nullptr;
  if (!pool) return 0;
  return static_cast<size_t>(std::count_if(pool->active.begin(), pool->active.end(),
                                           [](auto& r) { return r && r->activeInTree(); }));
}

// Puts a unit's body somewhere, as the physics would have moved it there.
inline void placeUnit(engine::World& world, combat::Player& unit, glm::vec3 at) {
  engine::World::Scope in(world);
  unit.transform().setPosition(at);
}

inline double sharedTime(engine::World& world) {
  engine::World::Scope in(world);
  return connection::room().sharedTime();
}

}  // namespace spawner_test
