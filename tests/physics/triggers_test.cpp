/*
 * Drives a physics world in fixed frames and compares the text that trigger callbacks append to a
 * vector shared by the logging behaviours. Each test builds overlapping or separate colliders,
 * lets the world step, moves or alters something and checks the lines again. Most comparisons
 * cover the whole vector, so the order in which two sides are told is part of what is tested, not
 * just the number of calls. Where silence could hide a leftover pair, the physics world's contact
 * count is checked as well.
 */
#include <gtest/gtest.h>

#include "scene.h"

using namespace physics_test;
using Lines = std::vector<std::string>;

namespace {

// A trigger zone on the floor and a ball on a kinematic body that code walks in and out.
class TriggerPair : public ::testing::Test {
 protected:
  // The zone spans -1 to 1 in x and the ball starts with its near side at 4.5, so the opening run
  // steps both objects without a touch and leaves the log empty for the test body.
  void SetUp() override {
    zone = &box(world, "zone", {0, 1, 0}, {2, 2, 2});
    zone->component<physics::BoxCollider>()->isTrigger = true;
    logTriggers(*zone, lines, "zone");
    ball = &sphere(world, "ball", {5, 1, 0}, 0.5f);
    // Only the ball gets a body. One is enough for the pair to report, but with none on either
    // side the tests would see no lines at all.
    body(*ball).setIsKinematic(true);
    logTriggers(*ball, lines, "ball");
    run(world, 0.1);
  }
  // Setting the position is a jump, and the callbacks are expected from the short run after it, so
  // a test can compare lines as soon as this returns.
  void moveBall(glm::vec3 p) {
    ball->transform().setPosition(p);
    run(world, 0.05);
  }
  Lines lines;  // outlives the world, whose shutdown ends contacts
  engine::World world;
  engine::SceneObject* zone = nullptr;
  engine::SceneObject* ball = nullptr;
};

TEST_F(TriggerPair, EnterOnTouchAndLeaveOnSeparationReachBothObjects) {
  EXPECT_TRUE(lines.empty());
  // With radius 0.5 the ball's near side is at 1.3 - 0.5 = 0.8, inside the zone's edge at 1. At
  // 1.7 it is at 1.2, outside.
  moveBall({1.3f, 1, 0});  // overlaps the zone's edge by 0.2
  EXPECT_EQ(lines, (Lines{"zone enter ball", "ball enter zone"}));
  moveBall({0, 1, 0});
  EXPECT_EQ(lines.size(), 2u) << "staying inside sends nothing";
  moveBall({1.7f, 1, 0});  // 0.2 clear of the edge
  EXPECT_EQ(lines, (Lines{"zone enter ball", "ball enter zone", "zone exit ball", "ball exit zone"}));
  moveBall({1.3f, 1, 0});
  EXPECT_EQ(lines.size(), 6u) << "touching again enters again";
}

TEST_F(TriggerPair, DeactivatingEitherObjectLeavesAtOnceAndReactivatingEntersAgain) {
  for (engine::SceneObject* which : {zone, ball}) {
    SCOPED_TRACE(which->name());
    // On the second pass the pair is already touching from the first, so this move adds nothing.
    // On the first pass it adds two enter lines, which the clear removes.
    moveBall({0, 1, 0});
    lines.clear();
    which->setActive(false);
    // No frame runs between the deactivation and this check, so the exit lines have to be sent
    // from inside setActive itself.
    EXPECT_EQ(lines, (Lines{"zone exit ball", "ball exit zone"})) << "at the moment of deactivation";
    run(world, 0.1);
    EXPECT_EQ(lines.size(), 2u) << "an inactive object has no contacts";
    which->setActive(true);
    run(world, 0.05);
    // Two exits from the deactivation plus two enters after the reactivation. The ball never
    // moved, so becoming active again is enough to count as a new touch.
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "zone enter ball");
  }
}

TEST_F(TriggerPair, DisablingAColliderLeavesAndEnablingEntersAgain) {
  moveBall({0, 1, 0});
  lines.clear();
  auto* ballCollider = ball->component<physics::SphereCollider>();
  // Only the collider is switched off. The object and its logging behaviour stay active, and both
  // sides must still get their exit before this call returns.
  ballCollider->setEnabled(false);
  EXPECT_EQ(lines, (Lines{"zone exit ball", "ball exit zone"}));
  run(world, 0.1);
  EXPECT_EQ(lines.size(), 2u);
  ballCollider->setEnabled(true);
  run(world, 0.05);
  EXPECT_EQ(lines, (Lines{"zone exit ball", "ball exit zone", "zone enter ball", "ball enter zone"}));
}

TEST_F(TriggerPair, DestroyingAnObjectLeavesBeforeItGoes) {
  moveBall({0, 1, 0});
  lines.clear();
  world.destroy(*ball);
  EXPECT_TRUE(lines.empty()) << "destruction waits for the end of the frame";
  // One step is enough to carry out the pending destruction. The exit line still names the ball,
  // so the callback has to run while the object can be read; the test does not use the ball after
  // this.
  world.step(kFrame);
  EXPECT_EQ(lines, (Lines{"zone exit ball", "ball exit zone"}));
  run(world, 0.1);
  EXPECT_EQ(lines.size(), 2u);
  // The log can't show a pair that is kept but silent, so the count confirms that the destroyed
  // ball left none behind.
  EXPECT_EQ(world.system<physics::PhysicsWorld>().contactCount(), 0u);
}

TEST_F(TriggerPair, RebuildingABodyKeepsItsContactsWithoutNewCallbacks) {
  moveBall({0, 1, 0});
  lines.clear();
  auto* rb = ball->component<physics::Rigidbody>();
  rb->setIsKinematic(false);
  // Without gravity the now dynamic ball stays at the zone's centre, so any line in the log would
  // come from the rebuild and not from movement.
  rb->setUseGravity(false);
  run(world, 0.05);
  ball->component<physics::SphereCollider>()->radius = 0.6f;
  run(world, 0.05);
  rb->setIsKinematic(true);
  // Layer 5 still collides with the zone's layer 0, so the pair must survive this change too. Body
  // kind, radius and layer are each altered while touching, with runs between to expose an exit
  // and enter pair.
  ball->setLayer(5);
  run(world, 0.05);
  EXPECT_TRUE(lines.empty()) << testing::PrintToString(lines);
  EXPECT_EQ(world.system<physics::PhysicsWorld>().contactCount(), 1u);
}

TEST_F(TriggerPair, ATriggerTurnedSolidStopsTouching) {
  moveBall({0, 1, 0});
  lines.clear();
  // The ball was solid all along, so this leaves no trigger in the pair, and a touch that was
  // already announced must be closed with exits.
  zone->component<physics::BoxCollider>()->isTrigger = false;
  run(world, 0.05);
  EXPECT_EQ(lines, (Lines{"zone exit ball", "ball exit zone"})) << "two solids report nothing";
}

TEST(Triggers, TwoStaticCollidersNeverTouch) {
  Lines lines;
  engine::World world;
  engine::SceneObject& zone = box(world, "zone", {0, 0, 0}, {2, 2, 2});
  zone.component<physics::BoxCollider>()->isTrigger = true;
  logTriggers(zone, lines, "zone");
  // The wall lies wholly inside the zone, so the missing body is the only reason for silence.
  box(world, "wall", {0, 0, 0}, {1, 1, 1});
  run(world, 0.2);
  EXPECT_TRUE(lines.empty()) << "neither has a rigid body";
}

// A projectile's flight: a kinematic trigger that meets a unit and then a wall.
TEST(Triggers, AKinematicTriggerMeetsABodyAndStaticGeometry) {
  Lines lines;
  engine::World world;
  floor(world);
  engine::SceneObject& unit = box(world, "unit", {3, 1, 0}, {1, 2, 1}, physics::kPlayerLayer);
  body(unit, 10).setFreezeRotation(true);
  box(world, "wall", {8, 1, 0}, {1, 2, 4});
  engine::SceneObject& shot = projectile(world, "shot", {0, 1, 0}, {10, 0, 0});
  logTriggers(shot, lines, "shot");
  logTriggers(unit, lines, "unit");
  // At speed 10 the shot is at x = 3 after 0.3 s. It reached the unit's face at 2.5 when its
  // centre was at 2.3, after about 0.23 s, and is still inside.
  run(world, 0.3);
  EXPECT_EQ(lines, (Lines{"shot enter unit", "unit enter shot"}));
  EXPECT_NEAR(unit.transform().position().x, 3, 1e-3f) << "a trigger pushes nothing";
  // The shot clears the unit at x = 3.7 and meets the wall's face at 7.5 with its centre at 7.3.
  // After 0.8 s in total it is at x = 8, still within the wall, so no wall exit is expected.
  run(world, 0.5);
  EXPECT_EQ(lines, (Lines{"shot enter unit", "unit enter shot", "shot exit unit", "unit exit shot", "shot enter wall"}));
}

// The projectile's handler despawns it at the first touch, inside the callback.
struct DespawnOnHit : engine::Behaviour {
  Lines* lines = nullptr;
  void onTriggerEntered(physics::Collider& other) override {
    lines->push_back("hit " + other.name());
    // This happens while the pair is only half announced. The other side must still get its enter
    // line before either side gets an exit.
    sceneObject().setActive(false);
  }
  void onTriggerLeft(physics::Collider& other) override { lines->push_back("left " + other.name()); }
};

TEST(Triggers, DeactivationInsideACallbackEndsEveryPairExactlyOnce) {
  Lines lines;
  engine::World world;
  // The boxes overlap in z from -0.2 to 0.2 and share a front face at x = 1.5, so a shot of radius
  // 0.2 flying along z = 0 reaches both at the same moment.
  engine::SceneObject& a = box(world, "a", {2, 0, 0.3f}, {1, 1, 1});
  engine::SceneObject& b = box(world, "b", {2, 0, -0.3f}, {1, 1, 1});
  logTriggers(a, lines, "a");
  logTriggers(b, lines, "b");
  engine::SceneObject& shot = projectile(world, "shot", {0, 0, 0}, {10, 0, 0});
  shot.addComponent<DespawnOnHit>().lines = &lines;
  run(world, 0.3);
  // Both boxes are touched in the same step; the shot's handler takes it away
  // at the first, so the second touch is never announced and never left.
  EXPECT_EQ(lines, (Lines{"hit a", "a enter shot", "left a", "a exit shot"}));
  EXPECT_EQ(world.system<physics::PhysicsWorld>().contactCount(), 0u);
  EXPECT_FALSE(shot.activeFlag());
}

TEST(Triggers, AColliderOnAChildAlsoReachesItsBodysObject) {
  Lines lines;
  engine::World world;
  engine::SceneObject& unit = world.createObject("unit");
  body(unit).setIsKinematic(true);
  logTriggers(unit, lines, "unit");
  engine::SceneObject& legs = world.createObject("legs", &unit.transform());
  // The child sits at the pad's height, so moving the parent to x = 5 puts the two boxes exactly
  // on top of each other.
  legs.transform().setLocalPosition({0, 0.5f, 0});
  legs.addComponent<physics::BoxCollider>().size = {1, 1, 1};
  logTriggers(legs, lines, "legs");
  engine::SceneObject& pad = box(world, "pad", {5, 0.5f, 0}, {1, 1, 1});
  pad.component<physics::BoxCollider>()->isTrigger = true;
  logTriggers(pad, lines, "pad");
  run(world, 0.05);
  unit.transform().setPosition({5, 0, 0});
  run(world, 0.05);
  // The pad hears once and is given the child, which owns the collider. The child and the body's
  // object are each told about the pad.
  EXPECT_EQ(lines, (Lines{"pad enter legs", "legs enter pad", "unit enter pad"}));
}

TEST(Triggers, IgnoredLayerPairsDoNotTouch) {
  Lines lines;
  engine::World world;
  world.system<physics::PhysicsWorld>().ignoreLayerCollision(physics::kPlayerLayer, 9);
  // The layers are asked for in the opposite order to the call above, so the setting has to be
  // symmetric.
  EXPECT_FALSE(world.system<physics::PhysicsWorld>().layersCollide(9, physics::kPlayerLayer));
  engine::SceneObject& zone = box(world, "zone", {0, 0, 0}, {2, 2, 2}, 9);
  zone.component<physics::BoxCollider>()->isTrigger = true;
  logTriggers(zone, lines, "zone");
  engine::SceneObject& unit = box(world, "unit", {0, 0, 0}, {1, 1, 1}, physics::kPlayerLayer);
  body(unit).setIsKinematic(true);
  run(world, 0.1);
  EXPECT_TRUE(lines.empty());
  unit.setLayer(0);
  run(world, 0.05);
  EXPECT_EQ(lines, (Lines{"zone enter unit"}));
  world.system<physics::PhysicsWorld>().ignoreLayerCollision(0, 9);
  run(world, 0.05);
  EXPECT_EQ(lines, (Lines{"zone enter unit", "zone exit unit"})) << "a matrix change applies to pairs already touching";
}

// An orb: a dynamic body with a solid sphere and a bigger trigger, asleep on
// the floor; a unit walking into the trigger is seen.
TEST(Triggers, ASleepingBodysTriggerStillSeesUnits) {
  Lines lines;
  engine::World world;
  floor(world);
  engine::SceneObject& orb = sphere(world, "orb", {0, 0.25f, 0}, 0.25f);
  auto& sense = orb.addComponent<physics::BoxCollider>();
  sense.isTrigger = true;
  sense.center = {0, 0.6f, 0};  // clear of the floor
  // In world space the trigger spans y from 0.55 to 1.15 and reaches 0.75 to each side, well
  // beyond the solid sphere's 0.25.
  sense.size = {1.5f, 0.6f, 1.5f};
  auto& orbBody = body(orb);
  logTriggers(orb, lines, "orb");
  run(world, 0.5);
  orbBody.sleep();
  run(world, 0.1);
  EXPECT_TRUE(orbBody.isSleeping());
  EXPECT_TRUE(lines.empty()) << "a body's own colliders never touch each other";
  engine::SceneObject& unit = box(world, "unit", {4, 1, 0}, {1, 2, 1}, physics::kPlayerLayer);
  body(unit).setIsKinematic(true);
  run(world, 0.05);
  // The unit's near side is now at x = 0.5: inside the trigger's 0.75 but short of the solid
  // sphere, so no solid contact can wake the orb.
  unit.transform().setPosition({1, 1, 0});
  run(world, 0.05);
  EXPECT_EQ(lines, (Lines{"orb enter unit"}));
  EXPECT_TRUE(orbBody.isSleeping()) << "a trigger touch wakes nothing";
}

}  // namespace
