// Scene props and effects over time, at a fixed 1/60 s frame.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input.h"
#include "physics/collider.h"
#include "scene/controller.h"
#include "scene/cycle_moving.h"
#include "scene/doors.h"
#include "scene/freeze_particle.h"
#include "scene/ignore_ui_raycast_when_inactive.h"
#include "scene/move_animation.h"
#include "scene/particle_color.h"
#include "scene/rotate.h"
#include "scene/top_down_camera.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr float kClose = 1e-3f;

// Heading in degrees about the vertical axis: 0 faces +z and 90 faces +x. The result wraps at 180,
// so the tests keep their turns below that.
float yaw(const engine::SceneObject& o) {
  glm::vec3 f = o.transform().forward();
  return glm::degrees(std::atan2(f.x, f.z));
}

engine::SceneObject& ground(engine::World& w) {
  engine::SceneObject& g = w.createObject("ground");
  // The box is 1 high and centred half a unit down, which puts its top surface at height 0.
  g.transform().setPosition({0, -0.5f, 0});
  g.addComponent<physics::BoxCollider>().size = {100, 1, 100};
  return g;
}

TEST(CycleMoving, StartsPartWayUpThenTravelsBetweenItsEnds) {
  struct Case {
    float range, phase;
    // The phase is a percentage of the range: 50 of 2 starts at 1, and 25 of 1 at 0.25. A phase of
    // 150 is held at the top, 2, and a phase of 0 starts at 0.02, as a phase of 1 would.
    float startHeight;  // above where it was placed
  };
  const Case cases[] = {{2, 50, 1}, {2, 0, 0.02f}, {2, 150, 2}, {1, 25, 0.25f}};
  for (const Case& c : cases) {
    engine::World world;
    engine::SceneObject& o = world.createObject("platform");
    o.transform().setPosition({3, 10, -1});
    auto& platform = o.addComponent<scene::Cycle_moving>();
    platform.range = c.range;
    platform.Phase = c.phase;
    world.step(kFrame);  // starts, then takes its first step up
    // The height covered in one frame, about 0.033 at 2 units per second. It also serves below as
    // the tolerance at both ends, since the platform moves in whole steps and can turn up to one
    // step off the exact end.
    const float moved = platform.movSpeed * static_cast<float>(kFrame);
    const float first = o.transform().position().y - 10;
    EXPECT_NEAR(first, std::min(c.startHeight + moved, c.range + moved), kClose) << "phase " << c.phase;
    // Both start outside any height the platform can reach, so the first sample replaces them.
    float low = 100, high = -100;
    int turns = 0, direction = platform.n;
    for (int i = 0; i < 600; ++i) {
      world.step(kFrame);
      float y = o.transform().position().y - 10;
      low = std::min(low, y);
      high = std::max(high, y);
      if (platform.n != direction) ++turns, direction = platform.n;
      EXPECT_NEAR(o.transform().position().x, 3, kClose);
      EXPECT_NEAR(o.transform().position().z, -1, kClose);
    }
    EXPECT_NEAR(low, 0, moved + kClose) << "phase " << c.phase;
    EXPECT_NEAR(high, c.range, moved + kClose) << "phase " << c.phase;
    // 10 s at 2 units per second over a travel of `range`, both ways.
    EXPECT_NEAR(turns, 10 * platform.movSpeed / c.range, 1.01) << "phase " << c.phase;
  }
}

TEST(Rotate, TurnsAboutItsOwnVerticalAxisAtItsRate) {
  engine::World world;
  engine::SceneObject& o = world.createObject("spinner");
  o.transform().setRotation(engine::eulerDegrees(0, 30, 0));
  o.addComponent<scene::Rotate>().rotSpeed = 45;
  world.run(2, kFrame);
  // Two seconds at 45 degrees a second add 90 to the initial 30.
  EXPECT_NEAR(yaw(o), 30 + 90, 0.01f);
  EXPECT_NEAR(o.transform().up().y, 1, kClose) << "it stays upright";
}

class Walker : public ::testing::Test {
 protected:
  engine::World world;
  engine::World::Scope scope{world};
  engine::Input& keys = world.system<engine::Input>();
  engine::SceneObject* walker = nullptr;
  scene::Controller* controller = nullptr;

  void SetUp() override {
    ground(world);
    walker = &world.createObject("walker");
    // Starting 3 above the ground leaves time to look at the walker in the air before it lands.
    walker->transform().setPosition({0, 3, 0});
    auto& mover = walker->addComponent<physics::CharacterMover>();
    // The mover's centre is 1 above the walker's own position, so that position marks the feet and
    // reads about 0 once landed.
    mover.center = {0, 1, 0};
    controller = &walker->addComponent<scene::Controller>();
  }
  glm::vec3 at() const { return walker->transform().position(); }
};

TEST_F(Walker, SteersOnlyOnGroundButAlwaysFalls) {
  // Both axes are held from the start and never released, so the same input is seen first to do
  // nothing in the air and then to steer on the ground.
  keys.setAxis("Horizontal", 1);
  keys.setAxis("Vertical", 1);
  world.step(kFrame);
  world.step(kFrame);
  EXPECT_LT(controller->moveDirection.y, -0.5f) << "falling";
  EXPECT_NEAR(yaw(*walker), 0, kClose) << "no turn in the air";
  EXPECT_NEAR(at().x, 0, kClose);
  EXPECT_NEAR(at().z, 0, kClose) << "no forward step in the air";
  world.run(1.5, kFrame);  // landed
  ASSERT_NEAR(at().y, 0, 0.05f);
  const float yawBefore = yaw(*walker);
  // The distance below is taken in a straight line, while the walker follows an arc. Turning 45
  // degrees over a path of 1.5 gives a chord of about 1.46, which is why the tolerance is 0.1.
  const glm::vec3 before = at();
  world.run(0.5, kFrame);
  EXPECT_NEAR(yaw(*walker) - yawBefore, 45, 1) << "90 degrees a second on ground";
  // speed 1 × runSpeed 3 for half a second, along a turning path.
  EXPECT_NEAR(glm::length(glm::vec2(at().x - before.x, at().z - before.z)), 1.5f, 0.1f);
}

TEST_F(Walker, DownWalksAtHalfTheStartSpeedAndUpRunsAgain) {
  // Lets the walker land first, since steering has no effect in the air.
  world.run(1.5, kFrame);
  keys.press(scene::Controller::kWalkKey);
  world.step(kFrame);
  EXPECT_EQ(controller->runSpeed, 0.5f);
  keys.release(scene::Controller::kWalkKey);
  world.step(kFrame);
  EXPECT_EQ(controller->runSpeed, 0.5f) << "it stays until up is held";
  // Pushing the axis forward moves the walker but does not bring running back; only the run key
  // does. One second therefore covers 0.5 rather than 3.
  keys.setAxis("Vertical", 1);
  const float z = at().z;
  world.run(1, kFrame);
  EXPECT_NEAR(at().z - z, 0.5f, 0.05f) << "speed 1 × 0.5";
  keys.press(scene::Controller::kRunKey);
  world.step(kFrame);
  EXPECT_EQ(controller->runSpeed, 3);
}

TEST(Doors, OpenWhileSomethingStandsInTheDoorway) {
  engine::World world;
  engine::SceneObject& door = world.createObject("door");
  // Centred at height 1 and 2 high, the sensing box spans heights 0 to 2 and x from -1 to 1, the
  // same level as the visitor's mover.
  door.transform().setPosition({0, 1, 0});
  auto& sense = door.addComponent<physics::BoxCollider>();
  sense.size = {2, 2, 2};
  sense.isTrigger = true;
  auto& anim = door.addComponent<engine::Animator>();
  door.addComponent<scene::Doors>();
  engine::SceneObject& visitor = world.createObject("visitor");
  visitor.transform().setPosition({-5, 0, 0});
  auto& mover = visitor.addComponent<physics::CharacterMover>();
  mover.center = {0, 1, 0};
  std::vector<bool> open;
  for (float x : {-5.0f, -3.0f, -1.0f, 0.0f, 1.0f, 3.0f, 5.0f}) {
    // A move is relative, so the current position is subtracted to reach the listed x. The box is
    // a trigger and does not block the way.
    mover.move(glm::vec3(x, 0, 0) - visitor.transform().position());
    // At 0.02 s a physics step this gives about five steps, enough for entering or leaving the box
    // to reach the animator before it is read.
    world.run(0.1, kFrame);
    open.push_back(anim.getBool(scene::Doors::kOpenParameter));
  }
  // At -1 and 1 the visitor's centre is on the edge of the box and its body reaches inside, so the
  // door is open there as well as at 0.
  EXPECT_EQ(open, (std::vector<bool>{false, false, true, true, true, false, false}));
}

TEST(TopDownCamera, GlidesAfterItsTargetAndTurnsWithQAndE) {
  engine::World world;
  engine::World::Scope in(world);
  engine::Input& keys = world.system<engine::Input>();
  engine::SceneObject& target = world.createObject("target");
  target.transform().setPosition({10, 0, 0});
  engine::SceneObject& rig = world.createObject("rig");
  auto& camera = rig.addComponent<scene::TopDpwnCamera>();
  camera.cam_target = engine::Ref<engine::SceneObject>(target);
  world.run(1, kFrame);
  // Fifty physics steps of 0.02 s, each closing 0.5 × 0.02 of the distance.
  EXPECT_NEAR(rig.transform().position().x, 10 * (1 - std::pow(0.99f, 50)), 0.02f);
  EXPECT_EQ(camera.start_angle, glm::vec3(0));
  keys.press(scene::TopDpwnCamera::kTurnLeftKey);
  // One second turns the rig by 50 degrees. The 0.4 s of the other key below takes back 20,
  // leaving 30.
  world.run(1, kFrame);
  EXPECT_NEAR(yaw(rig), 50, 0.5f);
  keys.release(scene::TopDpwnCamera::kTurnLeftKey);
  keys.press(scene::TopDpwnCamera::kTurnRightKey);
  world.run(0.4, kFrame);
  EXPECT_NEAR(yaw(rig), 30, 0.5f);
  // The right turn key is still held here, so the unchanged yaw below shows that a missing target
  // stops turning as well as following.
  camera.cam_target.reset();
  glm::vec3 still = rig.transform().position();
  world.run(0.5, kFrame);
  EXPECT_EQ(rig.transform().position(), still) << "without a target it stays, and does not turn";
  EXPECT_NEAR(yaw(rig), 30, 0.5f);
}

TEST(MoveAnimation, MovingShowsUntilTheSecondFrameAfterTheLastStep) {
  engine::World world;
  engine::SceneObject& o = world.createObject("walker");
  auto& anim = o.addComponent<engine::Animator>();
  auto& driver = o.addComponent<scene::MoveAnimation>();
  // The playback speed is the measured speed divided by this factor, so 3 units per second should
  // play at 1.5.
  driver.animSpeedFactor = 2;
  o.transform().setPosition({0, 0, 0});
  // Several still frames come first, so the animator's standing state is settled before the steps
  // begin.
  for (int i = 0; i < 5; ++i) world.step(kFrame);  // standing at the origin
  EXPECT_EQ(anim.getInteger("Move"), 0);
  EXPECT_EQ(anim.speed, 1) << "standing plays at speed 1";
  std::vector<int> moves;
  std::vector<float> speeds;
  for (int frame = 0; frame < 8; ++frame) {
    // The object moves before the frame runs, so the driver measures this step in the same frame.
    // 0.05 in 1/60 s is 3 units per second.
    if (frame < 3) o.transform().translate({0, 0, 0.05f});  // 3 units per second
    world.step(kFrame);
    moves.push_back(anim.getInteger("Move"));
    speeds.push_back(anim.speed);
  }
  // The last step is in frame 2; frame 4, the second after it, is the first to stand.
  EXPECT_EQ(moves, (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0}));
  EXPECT_NEAR(speeds[1], 1.5f, kClose) << "3 units per second at a factor of 2";
  // Frame 3 has no step, so the measured speed is 0, but the move state is held for one more
  // frame. From frame 4 on the standing speed of 1 applies.
  EXPECT_NEAR(speeds[3], 0, kClose) << "still counted as moving, at its measured speed";
  EXPECT_EQ(speeds[4], 1);
}

TEST(ParticleEffects, RecolouringKeepsEachSystemsTransparency) {
  engine::World world;
  engine::SceneObject& o = world.createObject("effect");
  auto& a = o.addComponent<engine::ParticleSystem>();
  auto& b = o.addComponent<engine::ParticleSystem>();
  // The two systems start with different alphas, 0.25 and 1, and the new colour brings 0.9. Each
  // must keep its own, so only red, green and blue may change.
  a.main.startColor = {1, 1, 1, 0.25f};
  b.main.startColor = {0, 0, 0, 1};
  auto& colour = o.addComponent<scene::ParticleColor>();
  colour.particles = {engine::Ref<engine::ParticleSystem>(a), engine::Ref<engine::ParticleSystem>(b)};
  colour.SetColor({0.2f, 0.4f, 0.6f, 0.9f});
  EXPECT_EQ(a.main.startColor, glm::vec4(0.2f, 0.4f, 0.6f, 0.25f));
  EXPECT_EQ(b.main.startColor, glm::vec4(0.2f, 0.4f, 0.6f, 1));
}

// 0.51 s falls between two frames, so the first frame after it is frame 31.
TEST(ParticleEffects, AFrozenEffectPausesInTheFirstFrameAfterItsTimeAndStays) {
  engine::World world;
  engine::SceneObject& o = world.createObject("sparks");
  auto& system = o.addComponent<engine::ParticleSystem>();
  // The system has to be playing already, or the check in the loop below would fail in the first
  // frame.
  system.play();
  auto& freeze = o.addComponent<scene::freezeParticle>();
  freeze.freezeAt = 0.51f;
  freeze.particle = engine::Ref<engine::ParticleSystem>(system);
  for (int frame = 1; frame <= 30; ++frame) {
    world.step(kFrame);
    // Thirty frames end at 0.5 s, just short of the freeze time; the next one ends at about 0.517
    // s.
    ASSERT_TRUE(system.isPlaying()) << "frame " << frame;
  }
  world.step(kFrame);
  EXPECT_TRUE(system.isPaused());
  system.play();  // something replays it
  world.step(kFrame);
  EXPECT_TRUE(system.isPaused()) << "paused again on every later frame";
}

TEST(PointerFilter, AHiddenElementCatchesNoTouch) {
  engine::World world;
  engine::SceneObject& panel = world.createObject("panel");
  engine::SceneObject& button = world.createObject("button", &panel.transform());
  button.addComponent<scene::IgnoreUiRaycastWhenInactive>();
  EXPECT_TRUE(engine::pointerAccepted(button, {10, 10}, nullptr));
  panel.setActive(false);
  EXPECT_FALSE(engine::pointerAccepted(button, {10, 10}, nullptr)) << "hidden with its panel";
  // The panel is shown again so that the next refusal can only come from the button's own flag.
  panel.setActive(true);
  button.setActive(false);
  EXPECT_FALSE(engine::pointerAccepted(button, {10, 10}, nullptr));
  // The refusal comes from the filter component and not from being inactive: this object is just
  // as hidden but has no filter, and the touch is accepted.
  engine::SceneObject& plain = world.createObject("plain");
  plain.setActive(false);
  EXPECT_TRUE(engine::pointerAccepted(plain, {0, 0}, nullptr)) << "without the filter nothing is turned away";
}

}  // namespace
