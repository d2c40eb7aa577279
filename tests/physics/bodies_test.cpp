/*
 * Builds small scenes in a fresh world for each test, steps them, and compares positions,
 * velocities and ray hits with values that can be worked out by hand. Most scenes run for a
 * stretch of game time, but where a force or a move must count exactly once, the world advances by
 * a single physics step. The volume and layer tests at the end need no stepping: they query a
 * collider's bounds and the layer tables directly.
 */
#include <gtest/gtest.h>

#include "physics/queries.h"
#include "scene.h"

using namespace physics_test;

namespace {

// Steps frames of 1/60 s until exactly one more physics step has run.
void onePhysicsStep(engine::World& world) {
  // A frame is shorter than the 0.02 s physics step, so some frames run no step and leave stepTime
  // as it was; the loop ends at the first frame that changes it.
  float before = world.time().stepTime();
  while (world.time().stepTime() == before) world.step(kFrame);
}

// The side is the full edge length, so a crate lying flat on the floor has its centre at side / 2:
// 0.25 for the default, 0.5 for a side of 1.
engine::SceneObject& crate(engine::World& w, std::string name, glm::vec3 position, float side = 0.5f, float mass = 1) {
  engine::SceneObject& o = box(w, std::move(name), position, glm::vec3(side));
  body(o, mass);
  return o;
}

TEST(Bodies, AFallingCrateComesToRestOnTheFloor) {
  engine::World world;
  floor(world);
  engine::SceneObject& c = crate(world, "crate", {0, 3, 0}, 1);
  // Short enough to catch the crate in mid-fall: once landed it would have no downward speed left
  // to check.
  run(world, 0.5);
  EXPECT_LT(c.transform().position().y, 2.0f) << "gravity pulls it down";
  EXPECT_LT(c.component<physics::Rigidbody>()->velocity().y, -1.0f);
  run(world, 3);
  EXPECT_NEAR(c.transform().position().y, 0.5f, 0.02f);
  EXPECT_LT(glm::length(c.component<physics::Rigidbody>()->velocity()), 0.05f);
}

// A projectile flies straight at its speed, whatever carries it.
TEST(Bodies, ABodyAtTenUnitsPerSecondTravelsTenUnitsInASecond) {
  struct Case {
    const char* what;
    bool kinematic;
  };
  // Both ways of moving must give the same path: 10 units/s for 1 s ends at x = 10. Gravity is
  // off, so y stays at 1.
  for (Case c : {Case{"kinematic trigger", true}, Case{"dynamic trigger without gravity", false}}) {
    SCOPED_TRACE(c.what);
    engine::World world;
    floor(world);
    engine::SceneObject& shot = projectile(world, "shot", {0, 1, 0}, {10, 0, 0});
    auto* rb = shot.component<physics::Rigidbody>();
    rb->setIsKinematic(c.kinematic);
    rb->setUseGravity(false);
    run(world, 1.0);
    EXPECT_NEAR(shot.transform().position().x, 10, 1e-3f);
    EXPECT_NEAR(shot.transform().position().y, 1, 1e-4f);
    EXPECT_NEAR(rb->velocity().x, 10, 1e-4f);
  }
}

TEST(Bodies, ExplosionPushesAwayFromTheOriginHarderWhenNearer) {
  engine::World world;
  floor(world);
  const float strength = 1500, radius = 15, mass = 5;
  struct Placed {
    glm::vec3 position;
    float distance;
  };
  // Ordered from near to far, because the loop below expects each speed to be lower than the one
  // before. The third lies at 8, from 4.8 and 6.4; the last is beyond the radius of 15.
  const Placed placed[] = {{{2, 0.25f, 0}, 2}, {{0, 0.25f, -5}, 5}, {{-4.8f, 0.25f, 6.4f}, 8}, {{20, 0.25f, 0}, 20}};
  std::vector<physics::Rigidbody*> bodies;
  for (const Placed& p : placed) bodies.push_back(crate(world, "c", p.position, 0.5f, mass).component<physics::Rigidbody>());
  run(world, 1);  // settle on the floor

  // At the height of the crates' centres, so the push is level and does not lift them or press
  // them into the floor.
  glm::vec3 origin{0, 0.25f, 0};
  for (auto* rb : bodies) rb->addExplosionForce(strength, origin, radius);
  onePhysicsStep(world);

  float previousSpeed = 1e9f;
  for (size_t i = 0; i < bodies.size(); ++i) {
    SCOPED_TRACE(placed[i].distance);
    glm::vec3 v = bodies[i]->velocity();
    float speed = glm::length(v);
    // Leaves before the division by speed below, which means nothing for a crate that hardly
    // moves.
    if (placed[i].distance >= radius) {
      EXPECT_LT(speed, 1e-3f) << "out of reach";
      continue;
    }
    // A force for one step of 0.02 s, less the floor's friction in that step.
    float expected = strength * (1 - placed[i].distance / radius) * 0.02f / mass;
    // The expected speeds are 5.2, 4 and 2.8 at distances 2, 5 and 8, far enough apart that the
    // tolerance cannot hide a wrong falloff.
    EXPECT_NEAR(speed, expected, 0.15f);
    glm::vec3 away = glm::normalize(placed[i].position - origin);
    EXPECT_GT(glm::dot(v / speed, away), 0.99f);
    EXPECT_LT(speed, previousSpeed);
    previousSpeed = speed;
  }
}

// A death scatters orbs just above the unit and blows them away.
TEST(Bodies, ScatteredOrbsFlyOutAndComeToRestOnTheFloor) {
  engine::World world(3);
  floor(world, 600);
  glm::vec3 unit{0, 1, 0};
  std::vector<engine::SceneObject*> orbs;
  for (int i = 0; i < 8; ++i) {
    float x = world.random().range(-0.3f, 0.3f), y = world.random().range(0.25f, 0.5f),
          z = world.random().range(-0.3f, 0.3f);
    engine::SceneObject& orb = crate(world, "orb", unit + glm::vec3(x, y, z), 0.4f);
    // The blast starts at the unit's centre, below every orb, so each push has an upward part.
    // With mass 1 and a distance under 0.66, one step gives an orb more than 28 units/s.
    orb.component<physics::Rigidbody>()->addExplosionForce(1500, unit, 15);
    orbs.push_back(&orb);
  }
  run(world, 0.1);
  for (auto* orb : orbs) {
    glm::vec3 p = orb->transform().position();
    EXPECT_GT(p.y, 1.5f) << "flung up";
  }
  run(world, 20);
  for (auto* orb : orbs) {
    auto* rb = orb->component<physics::Rigidbody>();
    glm::vec3 p = orb->transform().position();
    // Accepts an orb that has come to rest whether or not it has been put to sleep yet.
    EXPECT_TRUE(rb->isSleeping() || glm::length(rb->velocity()) < 0.05f) << glm::length(rb->velocity());
    EXPECT_NEAR(p.y, 0.2f, 0.03f) << "lying on the floor";
    EXPECT_GT(glm::length(glm::vec2(p.x, p.z)), 1.0f) << "away from where the unit died";
  }
}

TEST(Bodies, ATransformMovedByCodeMovesItsBody) {
  engine::World world;
  floor(world);
  engine::SceneObject& c = crate(world, "crate", {0, 0.25f, 0});
  run(world, 0.5);
  c.transform().setPosition({10, 0.25f, 3});
  run(world, 0.5);
  glm::vec3 p = c.transform().position();
  EXPECT_NEAR(p.x, 10, 0.01f);
  EXPECT_NEAR(p.z, 3, 0.01f);
  // The ray is long enough to reach the floor as well, so hitting the crate shows that its
  // collider moved along with the transform.
  auto hit = physics::raycast(world, {10, 5, 3}, {0, -1, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->name(), "crate");
}

TEST(Bodies, MovingAParentMovesTheBodiesAndCollidersBelowIt) {
  engine::World world;
  engine::SceneObject& platform = world.createObject("platform");
  engine::SceneObject& rider = world.createObject("rider", &platform.transform());
  rider.transform().setLocalPosition({0, 1, 0});
  rider.addComponent<physics::SphereCollider>().radius = 0.5f;
  body(rider).setIsKinematic(true);
  engine::SceneObject& post = world.createObject("post", &platform.transform());
  post.transform().setLocalPosition({3, 0, 0});
  post.addComponent<physics::BoxCollider>();
  run(world, 0.1);
  // Only the parent is moved. The rider has a kinematic body and the post a collider without one,
  // so both ways of following a parent are covered.
  platform.transform().setPosition({0, 0, 20});
  run(world, 0.1);
  // If the step wrote the body's old place back to the transform, z would return to 0.
  EXPECT_NEAR(rider.transform().position().z, 20, 1e-4f) << "the body kept its new place";
  auto hit = physics::raycast(world, {-5, 1, 20}, {1, 0, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->name(), "rider");
  auto postHit = physics::raycast(world, {3, 5, 20}, {0, -1, 0}, 10);
  ASSERT_TRUE(postHit);
  EXPECT_EQ(postHit->collider->name(), "post");
}

TEST(Bodies, ASleepingBodyStaysPutUntilWoken) {
  engine::World world;
  floor(world);
  engine::SceneObject& c = crate(world, "orb", {0, 2, 0});
  auto* rb = c.component<physics::Rigidbody>();
  rb->sleep();
  run(world, 1);
  EXPECT_TRUE(rb->isSleeping());
  EXPECT_FLOAT_EQ(c.transform().position().y, 2) << "it stopped moving, even in the air";
  rb->wakeUp();
  EXPECT_FALSE(rb->isSleeping());
  run(world, 1);
  EXPECT_NEAR(c.transform().position().y, 0.25f, 0.02f);
  rb->sleep();
  // Lets a step pass with the body asleep, so the force that follows has to wake it.
  onePhysicsStep(world);
  rb->addForce({0, 500, 0});
  run(world, 0.2);
  EXPECT_GT(c.transform().position().y, 0.4f) << "a force wakes it";
}

TEST(Bodies, MovePositionPlacesAKinematicBodyAndAWallStopsADynamicOne) {
  engine::World world;
  floor(world);
  box(world, "wall", {5, 1, 0}, {1, 2, 10});
  engine::SceneObject& unit = box(world, "unit", {0, 1, 0}, {1, 2, 1}, physics::kPlayerLayer);
  auto& rb = body(unit, 10);
  rb.setFreezeRotation(true);
  // At z = 3 it is still within the wall's depth of 10, so its path leads straight through the
  // wall, yet clear of the unit.
  engine::SceneObject& ghost = box(world, "ghost", {0, 1, 3}, {1, 2, 1});
  auto& ghostBody = body(ghost);
  ghostBody.setIsKinematic(true);
  run(world, 0.2);
  for (int i = 0; i < 100; ++i) {
    // As a unit's movement does it: a step forward every physics step.
    rb.movePosition(rb.position() + glm::vec3(0.1f, 0, 0));
    ghostBody.movePosition(ghostBody.position() + glm::vec3(0.1f, 0, 0));
    // Each target is measured from the current position, so every move needs its own step: 100
    // moves of 0.1 take the ghost to x = 10.
    onePhysicsStep(world);
  }
  EXPECT_NEAR(ghost.transform().position().x, 10, 1e-3f);
  // The wall's face is at 4.5, so the unit's middle stops at 4: pressed a
  // little into the wall while it pushes on, then put out without a bounce.
  EXPECT_NEAR(unit.transform().position().x, 4, 0.05f);
  // Drops any speed left from the pushing, so that the tighter check below sees only where the
  // wall leaves the unit.
  rb.setVelocity({});
  run(world, 0.5);
  EXPECT_NEAR(unit.transform().position().x, 4, 0.005f);
}

TEST(Bodies, AKinematicBodyPushesDynamicOnesAside) {
  engine::World world;
  floor(world);
  engine::SceneObject& c = crate(world, "crate", {3, 0.25f, 0});
  engine::SceneObject& pusher = box(world, "pusher", {0, 0.5f, 0}, {1, 1, 2});
  body(pusher).setIsKinematic(true);
  // In 1.5 s the pusher travels 6 units and its front face goes from 0.5 to 6.5, well past the
  // crate's start at 3.
  pusher.component<physics::Rigidbody>()->setVelocity({4, 0, 0});
  run(world, 1.5);
  EXPECT_GT(c.transform().position().x, 5.5f);
}

TEST(BoxVolume, BoundsFollowTheTransformAndContainTheirInside) {
  engine::World world;
  engine::SceneObject& area = world.createObject("spawn");
  area.transform().setPosition({10, 2, -4});
  area.transform().setLocalScale({2, 1, 1});
  auto& volume = area.addComponent<physics::BoxCollider>();
  volume.isTrigger = true;
  volume.center = {1, 0, 0};
  volume.size = {4, 2, 6};
  // The scale applies to the centre offset and the size alike: in x the middle is 10 + 2 * 1 = 12
  // and the half size 2 * 4 / 2 = 4, giving 8 to 16.
  physics::Bounds b = volume.bounds();
  EXPECT_EQ(b.min, glm::vec3(8, 1, -7));
  EXPECT_EQ(b.max, glm::vec3(16, 3, -1));
  EXPECT_EQ(b.center(), glm::vec3(12, 2, -4));
  EXPECT_EQ(b.size(), glm::vec3(8, 2, 6));
  struct Case {
    glm::vec3 point;
    bool inside;
  };
  // Points exactly on a face or corner count as inside; the last three each miss along one axis.
  for (Case c : {Case{{12, 2, -4}, true}, Case{{8, 1, -7}, true}, Case{{16, 3, -1}, true}, Case{{7.99f, 2, -4}, false},
                 Case{{12, 3.01f, -4}, false}, Case{{12, 2, 0}, false}}) {
    EXPECT_EQ(volume.contains(c.point), c.inside) << c.point.x << "," << c.point.y << "," << c.point.z;
  }
  // Turned a quarter about y, the box's long side lies along x.
  area.transform().setLocalScale({1, 1, 1});
  area.transform().setRotation(engine::eulerDegrees(0, 90, 0));
  volume.center = {0, 0, 0};
  physics::Bounds turned = volume.bounds();
  EXPECT_NEAR(turned.size().x, 6, 1e-4f);
  EXPECT_NEAR(turned.size().z, 4, 1e-4f);
}

TEST(Layers, NamesAndNumbers) {
  struct Case {
    const char* name;
    int layer;
  };
  // Names are matched with their case, and an unknown or empty name gives -1.
  for (Case c : {Case{"Default", 0}, Case{"Ignore Raycast", 2}, Case{"Obstacle", 3}, Case{"Overhead", 5},
                 Case{"Player", 8}, Case{"Projectile", 9}, Case{"player", -1}, Case{"", -1}, Case{"Nowhere", -1}}) {
    EXPECT_EQ(physics::nameToLayer(c.name), c.layer) << c.name;
    if (c.layer >= 0) {
      EXPECT_EQ(physics::layerToName(c.layer), c.name);
    }
  }
  EXPECT_EQ(physics::layerMask({"Player"}), 256u);
  // Bits 0 and 3 make 1 + 8 = 9; the unknown name adds nothing.
  EXPECT_EQ(physics::layerMask({"Default", "Obstacle", "Nowhere"}), 9u);
  EXPECT_EQ(physics::layerToName(40), "");
  // A 32-bit mask ends at bit 31, and shifting by 32 is undefined in C++, so this number needs an
  // answer of its own: no bit.
  EXPECT_EQ(physics::layerBit(32), 0u);
}

}  // namespace
