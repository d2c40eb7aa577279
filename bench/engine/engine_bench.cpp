// Costs of the engine's hot paths: a pooled spawn and despawn, and a frame
// of many behaviours.
#include <benchmark/benchmark.h>

#include "engine/world.h"
#include "scene/pool_manager.h"

namespace {

struct Spinner : engine::Behaviour {
  float angle = 0;
  void onFrame() override { angle += world().time().delta(); }
};

void BM_PooledSpawnAndDespawn(benchmark::State& state) {
  engine::World world;
  engine::World::Scope scope(world);
  world.registerTemplate("Bullet", [](engine::SceneObject& root) { root.addComponent<Spinner>(); });
  world.createObject("PoolManager").addComponent<scene::PoolManager>();
  engine::SceneObject& bullet = *world.templateObject("Bullet");
  scene::PoolManager::CreatePool(bullet, 64, false, 0);
  const glm::quat identity(1, 0, 0, 0);
  for (auto _ : state) {
    engine::SceneObject* copy = scene::PoolManager::Spawn(bullet, {1, 2, 3}, identity);
    scene::PoolManager::Despawn(*copy);
  }
  // One item is a spawn together with its despawn; at most one copy is out at a time, so the pool
  // of 64 is never drained by the loop.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PooledSpawnAndDespawn);

void BM_FrameWithBehaviours(benchmark::State& state) {
  engine::World world;
  for (int i = 0; i < state.range(0); ++i) world.createObject("spinner").addComponent<Spinner>();
  // One step outside the timed loop keeps whatever the first frame does for new behaviours out of
  // the figure.
  world.step(engine::Time::kFixedFrame);
  for (auto _ : state) world.step(engine::Time::kFixedFrame);
  // An item is a whole frame, not one behaviour: with Arg(1000) each item covers 1000 onFrame
  // calls.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameWithBehaviours)->Arg(1000);

}  // namespace
