// Costs of the physics server in a match-sized arena: one physics step with
// 12 walking units, 100 flying projectiles and 100 orbs on the floor, and
// the queries that bots and projectiles make between steps.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/world.h"
#include "physics/collider.h"
#include "physics/physics_world.h"
#include "physics/queries.h"
#include "physics/rigidbody.h"

namespace {

constexpr float kHalfArena = 30;
constexpr float kStep = 0.02f;

struct HitCounter : engine::Behaviour {
  long* hits = nullptr;
  void onTriggerEntered(physics::Collider&) override { ++*hits; }
};

engine::SceneObject& staticBox(engine::World& w, glm::vec3 position, glm::vec3 size, int layer) {
  engine::SceneObject& o = w.createObject("scenery");
  o.setLayer(layer);
  o.transform().setPosition(position);
  o.addComponent<physics::BoxCollider>().size = size;
  return o;
}

struct Arena {
  engine::World world{11};
  physics::PhysicsWorld& physics = world.system<physics::PhysicsWorld>();
  std::vector<physics::Rigidbody*> units;
  std::vector<engine::SceneObject*> projectiles;
  std::vector<physics::Rigidbody*> orbs;
  long hits = 0;
  float clock = 0;

  Arena() {
    staticBox(world, {0, -0.5f, 0}, {2 * kHalfArena, 1, 2 * kHalfArena}, 0);
    for (int side = 0; side < 4; ++side) {
      float s = side % 2 ? 1.0f : -1.0f;
      glm::vec3 p = side < 2 ? glm::vec3(s * kHalfArena, 1.5f, 0) : glm::vec3(0, 1.5f, s * kHalfArena);
      glm::vec3 size = side < 2 ? glm::vec3(1, 3, 2 * kHalfArena) : glm::vec3(2 * kHalfArena, 3, 1);
      staticBox(world, p, size, 0);
    }
    // Cover on a ring between the orbs in the middle and the units' round.
    for (int i = 0; i < 16; ++i) {
      float a = static_cast<float>(i) * 0.3927f;
      staticBox(world, {17.5f * std::cos(a), 1, 17.5f * std::sin(a)}, {2, 2, 2}, physics::kObstacleLayer);
    }
    for (int i = 0; i < 12; ++i) addUnit(i);
    for (int i = 0; i < 100; ++i) addProjectile();
    for (int i = 0; i < 100; ++i) addOrb(i);
    // As the game does 1.5 s after a death's orbs land: they are put to sleep.
    for (int i = 0; i < 75; ++i) step();
    for (physics::Rigidbody* orb : orbs) orb->sleep();
    for (int i = 0; i < 25; ++i) step();
  }

  void addUnit(int i) {
    engine::SceneObject& o = world.createObject("unit");
    o.setLayer(physics::kPlayerLayer);
    float a = static_cast<float>(i) * 0.5236f;
    o.transform().setPosition({20 * std::cos(a), 1, 20 * std::sin(a)});
    auto& capsule = o.addComponent<physics::CapsuleCollider>();
    capsule.radius = 0.6f;
    capsule.height = 2;
    auto& rb = o.addComponent<physics::Rigidbody>();
    rb.setMass(10);
    rb.setFreezeRotation(true);
    units.push_back(&rb);
  }

  void addProjectile() {
    engine::SceneObject& o = world.createObject("projectile");
    o.transform().setPosition({world.random().range(-28.0f, 28.0f), 1, world.random().range(-28.0f, 28.0f)});
    auto& sphere = o.addComponent<physics::SphereCollider>();
    sphere.radius = 0.2f;
    sphere.isTrigger = true;
    auto& rb = o.addComponent<physics::Rigidbody>();
    rb.setIsKinematic(true);
    float a = world.random().range(0.0f, 6.2832f);
    rb.setVelocity({15 * std::cos(a), 0, 15 * std::sin(a)});
    o.addComponent<HitCounter>().hits = &hits;
    projectiles.push_back(&o);
  }

  // Orbs lie in the middle of the arena, inside the units' round; their
  // triggers reach into the floor as an orb's do.
  void addOrb(int i) {
    engine::SceneObject& o = world.createObject("orb");
    o.transform().setPosition({static_cast<float>(i % 10) * 2.5f - 11.25f, 0.25f, static_cast<float>(i / 10) * 2.5f - 11.25f});
    o.addComponent<physics::SphereCollider>().radius = 0.25f;
    auto& sense = o.addComponent<physics::SphereCollider>();
    sense.radius = 0.6f;
    sense.isTrigger = true;
    orbs.push_back(&o.addComponent<physics::Rigidbody>());
  }

  // What the game does around a step: units walk in circles, shots that
  // leave the arena come back in on the other side.
  void drive() {
    clock += kStep;
    for (size_t i = 0; i < units.size(); ++i) {
      float a = clock * 0.4f + static_cast<float>(i) * 0.5236f;
      units[i]->movePosition(units[i]->position() + glm::vec3(-std::sin(a), 0, std::cos(a)) * (9 * kStep));
    }
    for (engine::SceneObject* p : projectiles) {
      glm::vec3 at = p->transform().position();
      if (std::abs(at.x) > 28 || std::abs(at.z) > 28) p->transform().setPosition({-0.9f * at.x, 1, -0.9f * at.z});
    }
  }

  void step() {
    drive();
    physics.fixedStep(kStep);
  }
};

void BM_ArenaPhysicsStep(benchmark::State& state) {
  Arena arena;
  engine::World::Scope scope(arena.world);
  long hitsBefore = arena.hits;
  for (auto _ : state) arena.step();
  state.counters["trigger_enters_per_step"] =
      static_cast<double>(arena.hits - hitsBefore) / static_cast<double>(state.iterations());
  state.counters["trigger_contacts"] = static_cast<double>(arena.physics.contactCount());
  int awake = 0;
  for (physics::Rigidbody* orb : arena.orbs) awake += !orb->isSleeping();
  state.counters["orbs_awake"] = awake;
}
BENCHMARK(BM_ArenaPhysicsStep)->Unit(benchmark::kMicrosecond);

// What the first query after a physics step or in a new frame pays: every
// collider placed where its transform is.
void BM_ArenaSyncTransforms(benchmark::State& state) {
  Arena arena;
  for (auto _ : state) arena.physics.syncTransforms();
}
BENCHMARK(BM_ArenaSyncTransforms)->Unit(benchmark::kMicrosecond);

// A bot's scan: every unit within 15 of it on the "Player" layer.
void BM_ArenaOverlapSphere(benchmark::State& state) {
  Arena arena;
  size_t found = 0;
  for (auto _ : state)
    found += arena.physics.overlapSphere({10, 1, 0}, 15, physics::layerMask({"Player"})).size();
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_ArenaOverlapSphere)->Unit(benchmark::kMicrosecond);

// A bot's line of sight across the arena, against obstacles.
void BM_ArenaLinecast(benchmark::State& state) {
  Arena arena;
  int blocked = 0;
  for (auto _ : state) blocked += arena.physics.linecast({-25, 1, -20}, {25, 1, 20}, physics::layerBit(physics::kObstacleLayer)).has_value();
  benchmark::DoNotOptimize(blocked);
}
BENCHMARK(BM_ArenaLinecast)->Unit(benchmark::kMicrosecond);

// A projectile's bounce probe against the scenery.
void BM_ArenaSphereCast(benchmark::State& state) {
  Arena arena;
  int hit = 0;
  for (auto _ : state) hit += arena.physics.sphereCast({0, 1, 0}, 0.2f, {1, 0, 0.3f}, 15, physics::layerBit(0)).has_value();
  benchmark::DoNotOptimize(hit);
}
BENCHMARK(BM_ArenaSphereCast)->Unit(benchmark::kMicrosecond);

}  // namespace
