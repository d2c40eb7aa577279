// What the renderer works out before it draws: where the camera puts world
// points on the screen, and where a particle system's particles are.
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "render/particle_sim.h"
#include "render/view.h"

namespace {
constexpr glm::vec2 kScreen{1280, 720};
}

TEST(CameraView, PointsLandWhereThePlayerExpectsThemFromTheCamerasOwnAxes) {
  engine::World world(1);
  engine::World::Scope in(world);
  auto& camera = world.createObject("Camera").addComponent<engine::Camera>();
  // A camera that has turned to face +x: its right is -z.
  camera.transform().setPosition({0, 2, 0});
  camera.transform().setEulerAngles({0, 90, 0});
  render::View view = render::viewThrough(camera, kScreen);
  struct Case {
    const char* what;
    glm::vec3 point;
    bool ahead;
    int side;  // -1 left of centre, 0 on it, 1 right
    int rise;  // -1 below centre, 0 on it, 1 above
  } cases[] = {
      {"straight ahead", {10, 2, 0}, true, 0, 0},
      {"to the camera's right", {10, 2, -3}, true, 1, 0},
      {"to its left", {10, 2, 3}, true, -1, 0},
      {"above", {10, 5, 0}, true, 0, 1},
      {"on the ground", {10, 0, 0}, true, 0, -1},
      {"behind", {-10, 2, 0}, false, 0, 0},
  };
  for (const Case& c : cases) {
    float depth = 0;
    auto pixel = view.project(c.point, &depth);
    ASSERT_EQ(pixel.has_value(), c.ahead) << c.what;
    if (!pixel) continue;
    EXPECT_NEAR(depth, 10, 1e-3f) << c.what;
    auto sign = [](float v) { return std::abs(v) < 0.5f ? 0 : (v > 0 ? 1 : -1); };
    EXPECT_EQ(sign(pixel->x - kScreen.x / 2), c.side) << c.what;
    EXPECT_EQ(sign(kScreen.y / 2 - pixel->y), c.rise) << c.what;  // pixels count down
  }
}

TEST(CameraView, TheMainCameraIsChosenOverOthersAndAHiddenOneIsNot) {
  engine::World world(1);
  engine::World::Scope in(world);
  EXPECT_FALSE(render::mainView(world, kScreen).has_value());
  auto& other = world.createObject("Other").addComponent<engine::Camera>();
  other.cullingMask = 1;
  auto& main = world.createObject("Main").addComponent<engine::Camera>();
  main.isMain = true;
  main.cullingMask = 2;
  world.step(1.0 / 60);
  EXPECT_EQ(render::mainView(world, kScreen)->cullingMask, 2u);
  main.sceneObject().setActive(false);
  EXPECT_EQ(render::mainView(world, kScreen)->cullingMask, 1u);
}

namespace {
struct Effect : ::testing::Test {
  engine::World world{1};
  engine::World::Scope in{world};
  engine::ParticleSystem& system = world.createObject("Sparks").addComponent<engine::ParticleSystem>();
  render::ParticleClock clock;
  std::vector<render::Sprite> sprites;

  Effect() {
    system.main.duration = 1;
    system.main.maxParticles = 8;
    system.main.startSpeed = 4;
    system.randomSeed = 7;
  }
  std::vector<render::Sprite>& at(double now) {
    sprites.clear();
    render::particleSprites(system, {0, 0, 0}, clock.age(system, now), sprites);
    return sprites;
  }
};
}  // namespace

TEST_F(Effect, ASingleShotBurstsFliesOutFadesAndIsGone) {
  EXPECT_TRUE(at(0).empty()) << "not played yet";
  system.play();
  ASSERT_EQ(at(10).size(), 8u);
  std::vector<render::Sprite> later = at(10.5);
  ASSERT_EQ(later.size(), 8u);
  for (const render::Sprite& s : later) {
    EXPECT_NEAR(glm::length(s.centre), 2.0f, 1e-3f) << "half a second at 4 units a second";
    EXPECT_GT(s.centre.y, 0) << "sparks rise";
    EXPECT_NEAR(s.colour.a, 0.5f, 1e-3f);
  }
  EXPECT_TRUE(at(11.01).empty());
}

TEST_F(Effect, TheSameSeedAndPlayGiveTheSameParticlesAndANewPlayStartsAgain) {
  system.play();
  at(0);  // the clock starts when it first sees the play
  std::vector<render::Sprite> first = at(0.3);
  render::ParticleClock other;
  other.age(system, 5.0);
  std::vector<render::Sprite> again;
  render::particleSprites(system, {0, 0, 0}, other.age(system, 5.3), again);
  ASSERT_EQ(first.size(), again.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].centre, again[i].centre);
  system.play();  // played again: from the start, in new directions
  EXPECT_NEAR(glm::length(at(0.8)[0].centre), 0.0f, 1e-3f);
  std::vector<render::Sprite> replay = at(1.1);
  ASSERT_EQ(replay.size(), first.size());
  EXPECT_NE(replay[0].centre, first[0].centre);
}

TEST_F(Effect, APauseFreezesTheParticlesAndPlayGoesOnFromThere) {
  system.main.loop = true;
  system.play();
  at(0);
  std::vector<render::Sprite> before = at(0.4);
  system.pause();
  at(0.4);  // the frame that sees the pause
  std::vector<render::Sprite> frozen = at(3);
  ASSERT_EQ(frozen.size(), before.size());
  EXPECT_EQ(frozen[0].centre, before[0].centre);
  system.play();
  // play() after a pause is a new play: it starts over, as the system restarts.
  EXPECT_FALSE(at(3.1).empty());
  system.stop();
  EXPECT_TRUE(at(4).empty());
}

TEST_F(Effect, ALoopKeepsEmittingOverItsDuration) {
  system.main.loop = true;
  system.play();
  at(0);
  EXPECT_EQ(at(0.3).size(), 3u) << "a particle every eighth of the duration";
  EXPECT_EQ(at(5.0).size(), 8u);
  EXPECT_EQ(at(50.0).size(), 8u);
}
