#include <gtest/gtest.h>

#include <cmath>

#include "display_fixture.h"
#include "engine/camera.h"
#include "frontend/follow_target.h"
#include "frontend/ui_aim_area.h"
#include "physics/collider.h"
#include "physics/layers.h"
#include "physics/queries.h"

using namespace display_test;

namespace {

class Camera : public ::testing::Test {
 protected:
  Camera() : scope(world) {
    engine::SceneObject& o = world.createObject("Main Camera");
    cam = &o.addComponent<engine::Camera>();
    follow = &o.addComponent<frontend::FollowTarget>();
    target = &world.createObject("Target");
    follow->target = engine::Ref<engine::SceneObject>(*target);
  }
  engine::Transform& at() { return follow->transform(); }
  engine::World world;
  // Built from the world, so it must stay declared after it; it is then also destroyed first.
  engine::World::Scope scope;
  engine::Camera* cam = nullptr;
  frontend::FollowTarget* follow = nullptr;
  engine::SceneObject* target = nullptr;
};

}  // namespace

TEST_F(Camera, StandsBehindTheTargetAtItsHeightTiltedDown) {
  struct Case {
    glm::vec3 target;
    float lookAtRot, distance;
    glm::vec3 position, facing;
  };
  // The camera stands |distance| behind the target along the heading, at a fixed height of 5. In
  // the last row, heading 180 and distance 6 put it at z = 4 + 6 = 10, looking towards -z.
  const Case cases[] = {
      {{0, 0, 0}, 0, 10, {0, 5, -10}, {0, 0, 1}},
      {{0, 0, 0}, 90, 10, {-10, 5, 0}, {1, 0, 0}},
      {{0, 0, 0}, 0, -10, {0, 5, -10}, {0, 0, 1}},  // the sign of the distance is ignored
      {{3, 2, 4}, 180, 6, {3, 5, 10}, {0, 0, -1}},  // the height is the world's, not the target's
  };
  for (const Case& c : cases) {
    target->transform().setPosition(c.target);
    follow->lookAtRot = c.lookAtRot;
    follow->distance = c.distance;
    world.step(1.0 / 60);
    EXPECT_NEAR(glm::length(at().position() - c.position), 0, 1e-3f) << c.lookAtRot;
    // Pitch is checked separately below. Dropping y leaves a vector of length cos 15, about 0.97,
    // so it is normalized before the comparison.
    glm::vec3 flat = at().forward();
    flat.y = 0;
    EXPECT_NEAR(glm::length(glm::normalize(flat) - c.facing), 0, 1e-3f) << c.lookAtRot;
    EXPECT_NEAR(glm::degrees(std::asin(-at().forward().y)), 15, 1e-2f) << "pitched down by the nose";
  }
}

TEST_F(Camera, HidingTheRespawnLayersAndShowingThemAgain) {
  follow->respawnMask = 0b1100;
  cam->cullingMask = 0b1111;
  follow->HideMask(true);
  // Hiding clears the respawn bits: 1111 without 1100 leaves 0011.
  EXPECT_EQ(cam->cullingMask, 0b0011u);
  follow->HideMask(false);
  EXPECT_EQ(cam->cullingMask, 0b1111u);
  cam->cullingMask = 0b0001;
  follow->HideMask(false);
  EXPECT_EQ(cam->cullingMask, 0b1101u) << "showing adds the layers even when they were never hidden";
}

// The aim area's two halves add up, times the sensitivity, to the turret's heading.
TEST_F(MatchScreen, DraggingTheAimAreaTurnsTheLocalTurret) {
  combat::Player& unit = local();
  frontend::FollowTarget& camera = *unit.world().findFirst<frontend::FollowTarget>();
  auto areas = w().findAll<frontend::UIAimArea>();
  ASSERT_EQ(areas.size(), 2u);
  ASSERT_EQ(camera.aimContent.size(), 2u);
  camera.Sensitivity = 0.25f;
  for (auto* area : areas) area->content->rect.x = 0;
  areas[0]->BeginDrag();
  areas[0]->Drag({100, 40});  // only the horizontal part aims
  areas[0]->EndDrag();
  areas[1]->BeginDrag();
  areas[1]->Drag({20, 0});
  areas[1]->EndDrag();
  areas[1]->Drag({500, 0});  // a drag that has ended moves nothing
  s.stepOnly({0});
  EXPECT_EQ(unit.netState.turretRotation, 30);
  EXPECT_EQ(camera.lookAtRot, 30);
  EXPECT_NEAR(camera.yaw(), 30, 0.01f) << "the camera swings behind the turret";
}

TEST_F(MatchScreen, FollowingAnotherUnitLeavesItsTurretAlone) {
  combat::Player& unit = local();
  frontend::FollowTarget& camera = *unit.world().findFirst<frontend::FollowTarget>();
  combat::Player* other = nullptr;
  for (combat::Player* p : w().findAll<combat::Player>())
    if (p != &unit) other = p;
  ASSERT_TRUE(other && other->turret);
  int16_t before = other->netState.turretRotation;
  camera.target = other->turret;
  camera.aimContent[0]->rect.x = 400;
  s.stepOnly({0});
  EXPECT_EQ(other->netState.turretRotation, before);
}

// However many whole turns the aim area has been dragged through, the turret
// points where the last part of a turn says, as it did on the first turn.
TEST_F(MatchScreen, ManyTurnsInOneDirectionLeaveTheTurretWhereTheLastTurnPointsIt) {
  struct Case {
    float turns;  // whole turns of drag, at 1440 interface units a turn
    float extra;  // interface units beyond them
    int heading;  // whole degrees, 0..359
  };
  const Case cases[] = {{0, 82, 20}, {91, 82, 20}, {92, 82, 20}, {-91, -82, 340}, {1000, 362, 90}};
  combat::Player& unit = local();
  frontend::FollowTarget& camera = *unit.world().findFirst<frontend::FollowTarget>();
  ASSERT_EQ(camera.aimContent.size(), 2u);
  camera.Sensitivity = 0.25f;
  auto degrees = [](float d) { return ((static_cast<int>(std::lround(d)) % 360) + 360) % 360; };
  for (const Case& c : cases) {
    camera.aimContent[0]->rect.x = c.turns * 1440;
    camera.aimContent[1]->rect.x = c.extra;
    s.stepOnly({0});
    EXPECT_EQ(degrees(unit.netState.turretRotation), c.heading) << c.turns << " turns";
    EXPECT_EQ(degrees(unit.turret->transform().eulerAngles().y), c.heading) << c.turns << " turns";
    EXPECT_EQ(degrees(camera.yaw()), c.heading) << c.turns << " turns";
  }
}

// A dead player watches the killer's machine without the names and bars that
// float over the machines; they come back with the camera mask.
TEST_F(MatchScreen, AtDeathTheNamesAndBarsOverTheMachinesAreHiddenButNotTheMachines) {
  frontend::FollowTarget& camera = *local().world().findFirst<frontend::FollowTarget>();
  auto* cam = camera.sceneObject().component<engine::Camera>();
  ASSERT_NE(cam, nullptr);
  combat::Player* bot = nullptr;
  for (combat::Player* p : w().findAll<combat::Player>())
    if (p->isAi) bot = p;
  ASSERT_TRUE(bot && bot->display.label && bot->display.healthSlider && bot->display.shieldSlider);
  const engine::SceneObject* overhead[] = {&bot->display.label->sceneObject(), &bot->display.healthSlider->sceneObject(),
                                           &bot->display.shieldSlider->sceneObject()};
  auto seen = [&](const engine::SceneObject& o) { return ((cam->cullingMask >> (o.layer() & 31)) & 1u) != 0; };
  for (auto* o : overhead) EXPECT_TRUE(seen(*o)) << o->name();
  camera.HideMask(true);
  for (auto* o : overhead) EXPECT_FALSE(seen(*o)) << o->name();
  EXPECT_TRUE(seen(bot->sceneObject())) << "the killer's machine stays in sight";
  camera.HideMask(false);
  for (auto* o : overhead) EXPECT_TRUE(seen(*o)) << o->name();
}

// The target at the origin, the camera 10 behind it at height 5: a block on
// that line hides the target and the camera comes in front of it; a block
// elsewhere, or one that hides nothing (a shot's layer), leaves it in place.
TEST_F(Camera, PullsInFrontOfAWallAnObstacleOrAMachineBetweenItAndItsTarget) {
  struct Case {
    const char* what;
    glm::vec3 block;
    int layer;
    bool pulledIn;
  };
  const Case cases[] = {
      {"an obstacle half way", {0, 2.5f, -5}, physics::kObstacleLayer, true},
      {"a wall near the camera", {0, 4.5f, -9}, physics::kDefaultLayer, true},
      {"another machine", {0, 1.5f, -3}, physics::kPlayerLayer, true},
      {"a block behind the camera", {0, 5, -14}, physics::kObstacleLayer, false},
      {"a block beside the line", {6, 2.5f, -5}, physics::kObstacleLayer, false},
      {"a shot in flight", {0, 2.5f, -5}, physics::kProjectileLayer, false},
  };
  for (const Case& c : cases) {
    engine::SceneObject& block = world.createObject("Block");
    block.setLayer(c.layer);
    block.transform().setPosition(c.block);
    block.addComponent<physics::BoxCollider>().size = {4, 1, 1};
    world.step(1.0 / 60);
    world.step(1.0 / 60);
    const glm::vec3 camera = at().position();
    if (c.pulledIn) {
      EXPECT_LT(glm::length(camera), glm::length(c.block)) << c.what << ": the camera stands in front of it";
      EXPECT_FALSE(physics::linecast(world, camera, {0, 0, 0}, physics::kAllLayers)) << c.what << ": the view is clear";
      EXPECT_NEAR(glm::length(glm::cross(glm::normalize(camera), glm::normalize(glm::vec3(0, 5, -10)))), 0, 1e-3f)
          << c.what << ": on its line to the target";
    } else {
      EXPECT_NEAR(glm::length(camera - glm::vec3(0, 5, -10)), 0, 1e-3f) << c.what;
    }
    world.destroyNow(block);
  }
}
