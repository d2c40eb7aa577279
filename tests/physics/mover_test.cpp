/*
 * Drives a character mover through falling, sliding, leaving a ledge and passing a trigger. The
 * fixture sets a walker above a ground slab; the walker turns its heading and gravity into one
 * move per frame, and the tests steer it by changing the heading between runs.
 */
#include <gtest/gtest.h>

#include "physics/character_mover.h"
#include "scene.h"

using namespace physics_test;

namespace {

// The scene walker: walks along `heading` while on ground, always falls.
struct Walker : engine::Behaviour {
  physics::CharacterMover* mover = nullptr;
  glm::vec3 heading{0};
  glm::vec3 velocity{0};
  float gravity = 20;
  // On the ground the velocity is set afresh from the heading, so fall speed does not build up
  // while standing; gravity is still added, which keeps pressing the mover onto the floor. In the
  // air the last sideways velocity carries on. The mover pointer must be set before the first
  // frame.
  void onFrame() override {
    float dt = world().time().delta();
    if (mover->isGrounded()) velocity = heading;
    velocity.y -= gravity * dt;
    mover->move(velocity * dt);
  }
};

class Mover : public ::testing::Test {
 protected:
  void SetUp() override {
    box(world, "ground", {0, -0.5f, 0}, {20, 1, 20});
    engine::SceneObject& o = world.createObject("walker");
    o.transform().setPosition({0, 1.5f, 0});
    mover = &o.addComponent<physics::CharacterMover>();
    mover->center = {0, 1, 0};  // feet at the object's position
    walker = &o.addComponent<Walker>();
    walker->mover = mover;
  }
  glm::vec3 at() const { return mover->transform().position(); }
  std::vector<std::string> lines;  // outlives the world, whose shutdown ends contacts
  engine::World world;
  physics::CharacterMover* mover = nullptr;
  Walker* walker = nullptr;
};

TEST_F(Mover, FallsOntoTheGroundAndStandsThere) {
  EXPECT_FALSE(mover->isGrounded());
  run(world, 1);
  EXPECT_TRUE(mover->isGrounded());
  EXPECT_NEAR(at().y, 0, 0.05f) << "feet on the floor, a skin's width above it";
  EXPECT_GE(at().y, 0);
  run(world, 1);
  EXPECT_TRUE(mover->isGrounded()) << "still standing";
  EXPECT_NEAR(at().y, 0, 0.05f);
}

TEST_F(Mover, StopsAtAWallAndSlidesAlongIt) {
  box(world, "wall", {3.5f, 1, 0}, {1, 2, 20});
  run(world, 0.5);
  walker->heading = {4, 0, 4};
  run(world, 2);
  // The wall's near face is at x = 3.
  EXPECT_NEAR(at().x, 2.5f, 0.05f) << "held at the wall, one radius off its face";
  EXPECT_GT(at().z, 6.0f) << "the move along the wall went on";
  EXPECT_TRUE(mover->collisionFlags() & physics::kMoverCollidedSides);
  EXPECT_TRUE(mover->isGrounded());
}

TEST_F(Mover, WalksOffALedgeAndFalls) {
  run(world, 0.5);
  walker->heading = {5, 0, 0};
  // The ground ends at x = 10, two seconds away at speed 5, which leaves about half a second to
  // fall.
  run(world, 2.5);
  EXPECT_GT(at().x, 10.0f);
  EXPECT_LT(at().y, -1.0f);
  EXPECT_FALSE(mover->isGrounded());
}

TEST_F(Mover, ADoorsTriggerSeesTheMoverComeAndGo) {
  engine::SceneObject& door = box(world, "door", {4, 1, 0}, {1, 2, 2});
  door.component<physics::BoxCollider>()->isTrigger = true;
  logTriggers(door, lines, "door");
  run(world, 0.5);
  walker->heading = {4, 0, 0};
  // At speed 4 the walker is clear of the door, which spans x = 3.5 to 4.5, well before the run
  // ends.
  run(world, 3);
  EXPECT_EQ(lines, (std::vector<std::string>{"door enter walker", "door exit walker"}));
  EXPECT_GT(at().x, 8.0f) << "a trigger does not stop it";
}

}  // namespace
