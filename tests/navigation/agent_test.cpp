/*
 * Checks how a NavAgent finds its way over a floor with a wall in the middle, and how it keeps in
 * step with its transform. A destination is only a request at first: the path arrives during later
 * world steps, so the tests step the world until a condition holds or time runs out. Warps, moves
 * by code, disabling and stopping are each tried on an agent already under way, because what
 * happens to its path differs between them. The last test fills the floor with forty agents at
 * once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "arena.h"
#include "navigation/nav_agent.h"
#include "navigation/navmesh.h"

using engine::World;
using navigation::NavAgent;
using navtest::kFrame;
using navtest::runUntil;

namespace {

// A floor 40 across with a wall 1 thick and 12 long across the x axis at x = 0.
class WallArena : public ::testing::Test {
 protected:
  // The floor and wall must be there before an agent is spawned, since the tests expect it to be
  // on the mesh at once.
  void SetUp() override {
    navtest::floor(world, 40);
    navtest::staticBox(world, {0, 1, 0}, {1, 2, 12}, "wall");
  }

  NavAgent& spawnAgent(glm::vec3 at, float stoppingDistance = 1) {
    auto& unit = world.createObject("unit");
    // The position is set before the agent is added, so that the agent joins the mesh here and not
    // at the origin.
    unit.transform().setPosition(at);
    auto& agent = unit.addComponent<NavAgent>();
    agent.stoppingDistance = stoppingDistance;
    return agent;
  }

  static glm::vec3 flat(glm::vec3 v) { return {v.x, 0, v.z}; }
  // The margin widens the wall's half sizes of 0.5 and 6: with 0.4, a point counts as inside when
  // |x| < 0.9 and |z| < 6.4.
  static bool insideWall(glm::vec3 p, float margin) {
    return std::abs(p.x) < 0.5f + margin && std::abs(p.z) < 6 + margin;
  }
  static bool standing(const NavAgent& a) { return glm::length(a.velocity()) < 0.01f; }

  World world;
};

}  // namespace

TEST_F(WallArena, AnAgentWalksAroundTheWallAndStopsWithinItsStoppingDistance) {
  NavAgent& agent = spawnAgent({-8, 0, 0});
  const glm::vec3 goal{8, 0, 0};
  ASSERT_TRUE(agent.isOnNavMesh());
  ASSERT_TRUE(agent.setDestination(goal));
  EXPECT_TRUE(agent.pathPending());
  EXPECT_TRUE(std::isinf(agent.remainingDistance())) << "unknown until the path is found";

  ASSERT_TRUE(runUntil(world, 1, [&] { return agent.hasPath(); }));
  EXPECT_FALSE(agent.pathPending());
  float around = agent.remainingDistance();
  // The straight line is 16 long. Round an end of the wall it is about 9.6 to the corner, 1 across
  // and 9.6 on, some 20.2, and a little more for the agent's clearance.
  EXPECT_GT(around, 19.0f) << "the path goes round the wall, not through it";
  EXPECT_LT(around, 23.0f);

  float widest = 0;
  bool facedTravel = false;
  // The checks sit inside the condition so that they watch the whole walk and not just where it
  // ends.
  bool done = runUntil(world, 20, [&] {
    glm::vec3 p = agent.transform().position();
    EXPECT_FALSE(insideWall(p, 0.4f)) << "at " << p.x << ", " << p.z;
    EXPECT_NEAR(p.y, 0, 0.15f);
    widest = std::max(widest, std::abs(p.z));
    glm::vec3 v = flat(agent.velocity());
    // Facing is judged only above 3 units a second, where the direction is clear; 0.95 is within
    // about 18 degrees.
    if (glm::length(v) > 3) facedTravel |= glm::dot(agent.transform().forward(), glm::normalize(v)) > 0.95f;
    // Being near enough is not the end, as the agent may still be braking; it must also stand
    // still.
    return agent.remainingDistance() <= agent.stoppingDistance && standing(agent);
  });
  ASSERT_TRUE(done);
  EXPECT_GT(widest, 6.0f);
  EXPECT_TRUE(facedTravel) << "the transform turns towards its velocity";
  glm::vec3 stop = agent.transform().position();
  EXPECT_LE(glm::distance(stop, goal), agent.stoppingDistance + 1e-3f);
  EXPECT_GT(glm::distance(stop, goal), agent.stoppingDistance - 0.1f) << "it stops at the distance, not at the goal";
  world.run(1);
  EXPECT_LT(glm::distance(agent.transform().position(), stop), 1e-3f) << "and stays there";
  EXPECT_TRUE(agent.hasPath());
  EXPECT_NEAR(agent.destination().x, goal.x, 0.01f);
}

TEST_F(WallArena, AWarpedAgentGoesOnToItsDestinationFromTheNewPosition) {
  NavAgent& agent = spawnAgent({-8, 0, 0});
  const glm::vec3 goal{8, 0, 0};
  ASSERT_TRUE(agent.setDestination(goal));
  world.run(1);
  const glm::vec3 before = agent.transform().position();

  // The floor reaches only 20 from the centre. A refused warp must leave the transform untouched.
  EXPECT_FALSE(agent.warp({100, 0, 100})) << "no mesh there";
  EXPECT_EQ(agent.transform().position(), before);

  const glm::vec3 jump{4, 0, 10};
  ASSERT_TRUE(agent.warp(jump));
  EXPECT_LT(glm::distance(flat(agent.transform().position()), flat(jump)), 1e-3f) << "the transform moves at once";
  world.step(kFrame);
  EXPECT_LT(glm::distance(agent.transform().position(), jump), agent.speed * kFrame + 0.05f)
      << "the next frame starts where the warp put it";
  bool arrived = runUntil(world, 10, [&] {
    // The way from the jump to the goal stays far from the old position, so coming near it would
    // mean the agent had been pulled back.
    EXPECT_GT(glm::distance(agent.transform().position(), before), 3.0f) << "never back where it was";
    return agent.remainingDistance() <= agent.stoppingDistance && standing(agent);
  });
  EXPECT_TRUE(arrived);
  EXPECT_LE(glm::distance(agent.transform().position(), goal), agent.stoppingDistance + 1e-3f);
}

// The unit is put back in its spawn area by code as well as by warp.
TEST_F(WallArena, ATransformMovedByCodeCarriesTheAgentWithIt) {
  NavAgent& agent = spawnAgent({-8, 0, 0});
  const glm::vec3 goal{-8, 0, 10};
  ASSERT_TRUE(agent.setDestination(goal));
  world.run(1);

  // A nudge keeps the path.
  agent.transform().translate({0.2f, 0, 0});
  glm::vec3 nudged = agent.transform().position();
  world.step(kFrame);
  // No new search is under way, so the agent took the small shift as its own position and walks
  // on.
  EXPECT_FALSE(agent.pathPending());
  EXPECT_LT(glm::distance(agent.transform().position(), nudged), agent.speed * kFrame + 0.05f);

  // Across the wall from the goal, so the old path is of no use and the agent has to find one
  // round the wall.
  const glm::vec3 moved{8, 0, -10};
  agent.transform().setPosition(moved);
  world.step(kFrame);
  EXPECT_LT(glm::distance(agent.transform().position(), moved), agent.speed * kFrame + 0.05f);
  EXPECT_TRUE(runUntil(world, 15, [&] { return agent.remainingDistance() <= 1 && standing(agent); }));
  EXPECT_LE(glm::distance(agent.transform().position(), goal), 1 + 1e-3f);
}

TEST_F(WallArena, ADisabledAgentLeavesItsTransformAloneAndRejoinsWhereItStands) {
  NavAgent& agent = spawnAgent({-8, 0, 0});
  ASSERT_TRUE(agent.setDestination({8, 0, 0}));
  world.run(1);
  // Leaving the mesh also ends the motion: the velocity reads zero, and new destinations and warps
  // are refused until the agent is enabled again.
  agent.setEnabled(false);
  const glm::vec3 frozen = agent.transform().position();
  world.run(2);
  EXPECT_EQ(agent.transform().position(), frozen);
  EXPECT_FALSE(agent.isOnNavMesh());
  EXPECT_EQ(agent.velocity(), glm::vec3(0));
  EXPECT_FALSE(agent.setDestination({8, 0, 0}));
  EXPECT_FALSE(agent.warp({8, 0, 0}));

  const glm::vec3 elsewhere{3, 0, -10};
  // Moved while disabled, so that re-enabling has to take the transform's place and not the one
  // the agent left.
  agent.transform().setPosition(elsewhere);
  agent.setEnabled(true);
  ASSERT_TRUE(agent.isOnNavMesh());
  EXPECT_LT(glm::distance(agent.transform().position(), elsewhere), 0.15f);
  EXPECT_FALSE(agent.hasPath()) << "disabling dropped the destination";
  world.run(1);
  EXPECT_LT(glm::distance(agent.transform().position(), elsewhere), 0.15f);

  ASSERT_TRUE(agent.setDestination({3, 0, 10}));
  world.run(1);
  // Reaching 3.5 at 8 a second squared takes 0.44 seconds and covers 0.77; the rest of the second
  // adds about 1.96, so some 2.7 in all.
  EXPECT_GT(agent.transform().position().z, elsewhere.z + 2) << "it walks on from where it was re-enabled";
}

TEST_F(WallArena, AStoppedAgentBrakesKeepsItsPathAndResumes) {
  NavAgent& agent = spawnAgent({-8, 0, 0});
  // Straight along the wall's side at x = -8, so no corner slows the agent before it is stopped.
  ASSERT_TRUE(agent.setDestination({-8, 0, 15}));
  world.run(1);
  agent.stop();
  EXPECT_TRUE(agent.isStopped());
  ASSERT_TRUE(runUntil(world, 1, [&] { return standing(agent); })) << "3.5 u/s at 8 u/s² takes under half a second";
  const glm::vec3 held = agent.transform().position();
  world.run(1);
  EXPECT_LT(glm::distance(agent.transform().position(), held), 1e-3f);
  EXPECT_TRUE(agent.hasPath());
  agent.resume();
  EXPECT_TRUE(runUntil(world, 10, [&] { return agent.remainingDistance() <= 1 && standing(agent); }));
}

TEST_F(WallArena, BaseOffsetLiftsTheTransformWithoutMovingTheAgent) {
  engine::SceneObject* unit = nullptr;
  {
    World::BuildScope build(world);  // as a template builds it: settings first, then the wake-up
    unit = &world.createObject("unit");
    unit->transform().setPosition({-8, 1, 0});
    unit->addComponent<NavAgent>().baseOffset = 1;
  }
  world.run(1);
  // The agent stays on the floor at height 0 and the transform is held 1 above it.
  EXPECT_NEAR(unit->transform().position().y, 1, 0.15f);
  EXPECT_LT(glm::distance(flat(unit->transform().position()), glm::vec3(-8, 0, 0)), 1e-3f);
}

// More agents than the crowd first has room for.
TEST_F(WallArena, FortyAgentsAllJoinTheCrowdAndWalk) {
  std::vector<NavAgent*> agents;
  for (int i = 0; i < 40; ++i) {
    // Five rows of eight, 1.5 apart: x runs from -15 to -4.5 and z from -12 to -6, which keeps the
    // whole block on one side of the wall.
    agents.push_back(&spawnAgent({-15 + (i % 8) * 1.5f, 0, -12 + (i / 8) * 1.5f}));
    ASSERT_TRUE(agents.back()->isOnNavMesh()) << i;
  }
  std::vector<glm::vec3> starts;
  for (NavAgent* a : agents) {
    starts.push_back(a->transform().position());
    // Each goal lies 20 ahead at the same x, so the lanes run side by side, and the furthest, at z
    // = 14, is still on the floor.
    ASSERT_TRUE(a->setDestination(a->transform().position() + glm::vec3(0, 0, 20)));
  }
  world.run(3);
  for (size_t i = 0; i < agents.size(); ++i) {
    EXPECT_TRUE(agents[i]->isOnNavMesh()) << i;
    // Alone, an agent would cover nearly 10 in three seconds; 3 leaves room for neighbours that
    // slow it down.
    EXPECT_GT(agents[i]->transform().position().z - starts[i].z, 3.0f) << i;
  }
}
