// Costs of navigation: building the mesh of a 60 x 60 arena with obstacles,
// and one crowd update of 12 agents walking across it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/world.h"
#include "navigation/nav_agent.h"
#include "navigation/navmesh.h"
#include "physics/collider.h"

namespace {

// The position is the middle of the box and size its full extent: the floor, 1 thick and centred
// at y -0.5, has its top at y 0.
void box(engine::World& world, glm::vec3 center, glm::vec3 size) {
  auto& o = world.createObject("box");
  o.transform().setPosition(center);
  o.addComponent<physics::BoxCollider>().size = size;
}

// A floor 60 across, a ring of pillars, four long walls and scattered crates.
void buildArena(engine::World& world) {
  box(world, {0, -0.5f, 0}, {60, 1, 60});
  for (int i = 0; i < 8; ++i) {
    // Steps of 45 degrees on a circle of radius 12: i = 2 puts a pillar at about x 0, z 12.
    float a = i * 3.14159265f / 4;
    box(world, {12 * std::cos(a), 1.5f, 12 * std::sin(a)}, {2, 3, 2});
  }
  box(world, {0, 1, 22}, {20, 2, 1});
  box(world, {0, 1, -22}, {20, 2, 1});
  box(world, {22, 1, 0}, {1, 2, 20});
  box(world, {-22, 1, 0}, {1, 2, 20});
  // x runs from -18 to 18 in steps of 4, while z is -6 for even i and 6 for odd.
  for (int i = 0; i < 10; ++i) box(world, {-18.0f + i * 4, 0.5f, (i % 2 ? 6.0f : -6.0f)}, {1.5f, 1, 1.5f});
}

void BM_BuildArenaMesh(benchmark::State& state) {
  engine::World world;
  buildArena(world);
  auto& nav = world.system<navigation::NavMesh>();
  for (auto _ : state) benchmark::DoNotOptimize(nav.rebuild());
  state.counters["polygons"] = nav.polygonCount();
}
BENCHMARK(BM_BuildArenaMesh)->Unit(benchmark::kMillisecond);

// Draws points up to 28 from the centre, 2 short of the floor's edge, until one has mesh near it.
// The mesh has to be built first: with nothing to find, the loop would not end.
glm::vec3 randomPoint(engine::World& world) {
  auto& r = world.random();
  for (;;) {
    glm::vec3 p{r.range(-28.0f, 28.0f), 0, r.range(-28.0f, 28.0f)};
    if (auto hit = world.system<navigation::NavMesh>().samplePosition(p, 2)) return hit->position;
  }
}

void BM_CrowdUpdate12Agents(benchmark::State& state) {
  engine::World world(42);
  engine::World::Scope scope(world);
  buildArena(world);
  auto& nav = world.system<navigation::NavMesh>();
  nav.rebuild();
  std::vector<navigation::NavAgent*> agents;
  for (int i = 0; i < 12; ++i) {
    auto& unit = world.createObject("unit");
    unit.transform().setPosition(randomPoint(world));
    auto& agent = unit.addComponent<navigation::NavAgent>();
    agent.speed = 9;
    agent.stoppingDistance = 1;
    agent.setDestination(randomPoint(world));
    agents.push_back(&agent);
  }
  world.step(engine::Time::kFixedFrame);  // sets the frame time that afterUpdate reads
  for (auto _ : state) {
    nav.afterUpdate();
    // 1.5 is above the stopping distance of 1, so an agent that halts short of its goal still gets
    // a new one and keeps walking.
    for (auto* agent : agents)
      if (glm::distance(agent->transform().position(), agent->destination()) < 1.5f)
        agent->setDestination(randomPoint(world));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CrowdUpdate12Agents)->Unit(benchmark::kMicrosecond);

}  // namespace
