/*
 * Builds small worlds from static boxes, lets NavMesh make a walkable mesh of them and probes it
 * with samplePosition, where a hit means there is mesh within the given radius. Probe heights and
 * radii are chosen so that only the surface under test is in reach. Settings are changed before
 * rebuild(), which reads them. Other tests rely on the mesh being made by a scene load or on first
 * use, and place a NavAgent on it to show that walking works too.
 */
#include <gtest/gtest.h>

#include <memory>

#include "arena.h"
#include "engine/transform.h"
#include "navigation/nav_agent.h"
#include "navigation/navmesh.h"
#include "physics/rigidbody.h"

using engine::World;
using navigation::NavMesh;
using navtest::floor;
using navtest::staticBox;

namespace {

// Height has its own tolerance, so a point on the wrong surface is caught even where the
// horizontal allowance is loose.
void expectNear(glm::vec3 got, glm::vec3 want, float horizontal, float vertical, const char* what) {
  EXPECT_NEAR(got.x, want.x, horizontal) << what;
  EXPECT_NEAR(got.z, want.z, horizontal) << what;
  EXPECT_NEAR(got.y, want.y, vertical) << what;
}

}  // namespace

// The floor spans -10..10; the mesh keeps the agent radius (0.5) from its edge.
TEST(NavMeshSampling, FindsTheNearestMeshPointWithinAStraightLineDistance) {
  World world;
  floor(world, 20);
  NavMesh& nav = world.system<NavMesh>();
  ASSERT_TRUE(nav.rebuild());
  struct Case {
    const char* what;
    glm::vec3 point;
    bool found;
    glm::vec3 expected;
  };
  // The radius of 2 is measured in a straight line, not per axis. In the last row 1.8 and 1.6 are
  // both below 2, but together they make about 2.4, so nothing is found.
  const Case cases[] = {
      {"1.5 above the floor", {2, 1.5f, 3}, true, {2, 0, 3}},
      {"0.1 below the floor's top", {2, -0.1f, 3}, true, {2, 0, 3}},
      {"3 above the floor", {2, 3, 3}, false, {}},
      {"1.5 beside the mesh edge", {11, 0, 0}, true, {9.5f, 0, 0}},
      {"3 beside the mesh edge", {12.6f, 0, 0}, false, {}},
      {"1.2 beside and 1.2 above (1.7 away)", {10.7f, 1.2f, 0}, true, {9.5f, 0, 0}},
      {"1.8 beside and 1.6 above (2.4 away)", {11.3f, 1.6f, 0}, false, {}},
  };
  for (const Case& c : cases) {
    auto hit = nav.samplePosition(c.point, 2);
    ASSERT_EQ(hit.has_value(), c.found) << c.what;
    if (!hit) continue;
    expectNear(hit->position, c.expected, 0.3f, 0.1f, c.what);
    EXPECT_NEAR(hit->distance, glm::distance(c.point, hit->position), 1e-4f) << c.what;
  }
  // The last argument is a bit mask of areas: 0 has no bit set, and 1 sets the bit of area 0.
  EXPECT_FALSE(nav.samplePosition({2, 1.5f, 3}, 2, 0)) << "an empty area mask allows nothing";
  EXPECT_TRUE(nav.samplePosition({2, 1.5f, 3}, 2, 1)) << "area 0 is the walkable area";
  World::Scope scope(world);
  EXPECT_TRUE(navigation::samplePosition({2, 1.5f, 3}, 2)) << "the free function samples the current world";
}

TEST(NavMeshBuild, OnlyEnabledSolidStaticCollidersOnTheMaskedLayersShapeTheMesh) {
  World world;
  // The candidates stand 20 apart and are at most 10 wide, so a probe of radius 0.6 can only meet
  // the one it is meant for.
  floor(world, 10, {0, 0, 0});
  floor(world, 10, {20, 0, 0}).component<physics::BoxCollider>()->isTrigger = true;
  // Even a kinematic body, which forces do not move, keeps its box out of the mesh.
  floor(world, 10, {40, 0, 0}).addComponent<physics::Rigidbody>().setIsKinematic(true);
  floor(world, 10, {60, 0, 0}).component<physics::BoxCollider>()->setEnabled(false);
  floor(world, 10, {80, 0, 0}).setActive(false);
  floor(world, 10, {100, 0, 0}).setLayer(5);
  auto& ball = world.createObject("ball");
  // A centre at -3 with radius 3 puts the ball's top at y = 0, level with the floors.
  ball.transform().setPosition({120, -3, 0});
  ball.addComponent<physics::SphereCollider>().radius = 3;
  // Turned 45 degrees: its corners point along x and z, the corners of its bounds stay empty.
  staticBox(world, {140, -0.5f, 0}, {6, 1, 6}).transform().setRotation(engine::eulerDegrees(0, 45, 0));

  NavMesh& nav = world.system<NavMesh>();
  nav.settings.layerMask = physics::kAllLayers & ~physics::layerBit(5);
  ASSERT_TRUE(nav.rebuild());
  struct Case {
    const char* what;
    glm::vec3 point;
    bool walkable;
  };
  // At (121, 1) the ball's real surface lies at y = -1, 1.5 below the probe and out of reach, so a
  // hit proves that the flat top of its bounds is used. The turned box reaches 4.24 along x and z;
  // (143, 3) lies inside its bounds but outside the box, as 3 + 3 is more than 4.24.
  const Case cases[] = {
      {"static box", {0, 0.5f, 0}, true},
      {"trigger", {20, 0.5f, 0}, false},
      {"box with a rigid body", {40, 0.5f, 0}, false},
      {"disabled collider", {60, 0.5f, 0}, false},
      {"inactive object", {80, 0.5f, 0}, false},
      {"layer left out of the mask", {100, 0.5f, 0}, false},
      {"top of a sphere's bounds", {121, 0.5f, 1}, true},
      {"inside a turned box", {141.5f, 0.5f, 0}, true},
      {"corner of a turned box's bounds", {143, 0.5f, 3}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(nav.samplePosition(c.point, 0.6f).has_value(), c.walkable) << c.what;

  // The geometry is unchanged, so only the wider mask can make the floor on layer 5 appear.
  nav.settings.layerMask = physics::kAllLayers;
  ASSERT_TRUE(nav.rebuild());
  EXPECT_TRUE(nav.samplePosition({100, 0.5f, 0}, 0.6f)) << "the mask is read again at every build";
}

// A tall box on the floor leaves a hole a radius wider than itself; a low step
// stays walkable.
TEST(NavMeshBuild, ObstaclesAreCarvedOutAndLowStepsAreNot) {
  World world;
  floor(world, 20);
  staticBox(world, {-4, 1, 0}, {2, 2, 2}, "pillar");
  staticBox(world, {4, 0.15f, 0}, {2, 0.3f, 2}, "step");
  NavMesh& nav = world.system<NavMesh>();
  ASSERT_TRUE(nav.rebuild());
  // From the pillar's centre the hole's edge is 1.5 away and the pillar's top 2 above, so a radius
  // of 1.8 reaches the floor around it but not the top.
  auto beside = nav.samplePosition({-4, 0, 0}, 1.8f);
  ASSERT_TRUE(beside) << "the floor around the pillar";
  EXPECT_NEAR(beside->position.y, 0, 0.1f);
  // Takes the larger of the two horizontal offsets from the centre, less the half width of 1: a
  // hit at x = -5.5 gives 0.5.
  float offSide = std::max(std::abs(beside->position.x + 4), std::abs(beside->position.z)) - 1;
  EXPECT_GE(offSide, 0.45f) << "about the agent radius off the pillar's side";
  // The floor lies 0.3 below this point, beyond the radius of 0.2, so a hit must be on the step
  // itself.
  auto onStep = nav.samplePosition({4, 0.3f, 0}, 0.2f);
  ASSERT_TRUE(onStep);
  EXPECT_NEAR(onStep->position.y, 0.3f, 0.15f);
}

TEST(NavMeshBuild, ANewSceneGetsItsOwnMesh) {
  World world;
  world.registerScene(0, "near", [](World& w) { floor(w, 20, {0, 0, 0}); });
  world.registerScene(1, "far", [](World& w) {
    floor(w, 20, {100, 0, 0});
    auto& walker = w.createObject("walker");
    walker.transform().setPosition({100, 0, 0});
    walker.addComponent<navigation::NavAgent>();
  });
  NavMesh& nav = world.system<NavMesh>();
  // No rebuild() is called in this test; loading the scene is what has to bring the mesh.
  world.loadSceneNow(0);
  EXPECT_TRUE(nav.samplePosition({0, 1, 0}, 2));
  EXPECT_FALSE(nav.samplePosition({100, 1, 0}, 2));

  world.loadScene(1);
  // loadScene only asks for the change, and this step carries it out; the old floor must then be
  // gone from the mesh.
  world.step(navtest::kFrame);
  EXPECT_FALSE(nav.samplePosition({0, 1, 0}, 2));
  EXPECT_TRUE(nav.samplePosition({100, 1, 0}, 2));
  auto* walker = world.find("walker")->component<navigation::NavAgent>();
  ASSERT_TRUE(walker->isOnNavMesh()) << "an agent of the new scene stands on the new mesh";
  EXPECT_TRUE(walker->setDestination({105, 0, 5}));

  // A mesh system made after the load builds that scene's mesh when first asked.
  World late;
  late.registerScene(0, "near", [](World& w) { floor(w, 20); });
  late.loadSceneNow(0);
  EXPECT_TRUE(late.system<NavMesh>().samplePosition({0, 1, 0}, 2));
}

TEST(NavMeshBuild, NoStaticGeometryMeansNoMesh) {
  World world;
  NavMesh& nav = world.system<NavMesh>();
  EXPECT_FALSE(nav.rebuild());
  EXPECT_FALSE(nav.hasMesh());
  // Even a radius of 100 finds nothing, so the miss is due to the absent mesh and not to distance.
  EXPECT_FALSE(nav.samplePosition({0, 0, 0}, 100));
  auto& agent = world.createObject("walker").addComponent<navigation::NavAgent>();
  EXPECT_FALSE(agent.isOnNavMesh());
  EXPECT_FALSE(agent.setDestination({1, 0, 1}));
  EXPECT_FALSE(agent.warp({1, 0, 1}));
  // Nothing is checked after this step: it is enough that an agent without a mesh gets through a
  // frame.
  world.step(navtest::kFrame);
}

// Worlds with the same geometry share one mesh, built once; what chose it is
// the whole of the geometry and of the settings, and a world that goes takes
// nothing from another still walking on it.
TEST(NavMeshBuild, WorldsShareAMeshOnlyWhereGeometryAndSettingsAgree) {
  auto arena = [](World& w, float pillarX) {
    floor(w, 20);
    staticBox(w, {pillarX, 1, 0}, {2, 2, 2}, "pillar");
  };
  struct Case {
    const char* what;
    float pillarX;
    float agentRadius;
    glm::vec3 probe;    // sampled 2 away at most
    glm::vec3 nearest;  // where the mesh is nearest
  };
  // The pillar spans x in [pillarX - 1, pillarX + 1]; the mesh keeps the agent radius from it.
  const Case cases[] = {
      {"pillar at -4, radius 0.5", -4, 0.5f, {-4, 0, 0}, {-5.5f, 0, 0}},
      {"the same again", -4, 0.5f, {-4, 0, 0}, {-5.5f, 0, 0}},
      {"pillar moved to 4", 4, 0.5f, {4, 0, 0}, {2.5f, 0, 0}},
      {"pillar at -4, radius 1", -4, 1.0f, {-4, 0, 0}, {-6, 0, 0}},
  };
  // The walker's world has the pillar and the default radius of the first two rows, so it can
  // share their mesh. It is made before them and is still on its way while they come and go.
  auto walker = std::make_unique<World>();
  arena(*walker, -4);
  auto& agent = walker->createObject("walker").addComponent<navigation::NavAgent>();
  agent.transform().setPosition({-8, 0, -8});
  ASSERT_TRUE(agent.isOnNavMesh());
  ASSERT_TRUE(agent.setDestination({8, 0, 8}));
  for (const Case& c : cases) {
    auto world = std::make_unique<World>();
    arena(*world, c.pillarX);
    NavMesh& nav = world->system<NavMesh>();
    nav.settings.agentRadius = c.agentRadius;
    ASSERT_TRUE(nav.rebuild()) << c.what;
    // From the pillar's centre all four sides are equally near. Shifting the probe 0.9 toward
    // lower x settles it: at x = -4.9 the edge at -5.5 is 0.6 away, the one at -2.5 is 2.4 away.
    auto hit = nav.samplePosition(c.probe + glm::vec3(-0.9f, 0, 0), 2);
    ASSERT_TRUE(hit) << c.what;
    EXPECT_NEAR(hit->position.x, c.nearest.x, 0.3f) << c.what;
    EXPECT_NEAR(hit->position.z, c.nearest.z, 0.3f) << c.what;
    // The world is destroyed inside the loop, and the walker steps right after, so a mesh released
    // too early would show here.
    world.reset();  // the walker's mesh, if it was this one, lives on
    walker->step(navtest::kFrame);
  }
  EXPECT_TRUE(navtest::runUntil(*walker, 10, [&] { return agent.remainingDistance() < 0.5f; }))
      << "the agent walks on after the worlds that shared its mesh went";
}
