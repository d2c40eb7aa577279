/*
 * Exercises combat units and the match manager by acting on them directly instead of through a
 * pilot or a bot brain. The shared fixture fills the seats, silences whoever would steer and hands
 * out units by seat. A test then writes a unit's fields or shared values, steps frames where time
 * matters and reads the result back. Shared values and the manager are looked up inside a
 * World::Scope for peer 0. The spawn point test needs no match and builds a bare world with just a
 * manager.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "combat/unit_calls.h"
#include "common/held_bots.h"
#include "frontend/follow_target.h"
#include "match_fixture.h"
#include "physics/collider.h"
#include "physics/rigidbody.h"

using namespace match_test;

namespace {
// An offline match with every seat filled; tests work on its units.
class UnitTest : public ::testing::Test {
 protected:
  // The wait comes first because the pilot and the bots can only be silenced once the match has
  // seated them. A constructor cannot use ASSERT, so a failed wait is reported and setup carries
  // on.
  UnitTest() : s({}) {
    EXPECT_TRUE(runUntil(s, 10, [&] { return s.seated(0); }));
    s.pilot(0)->setEnabled(false);  // the tests drive the units themselves
    test_support::holdBots(s.peer(0));
    s.run(0.5);
  }
  engine::World& w() { return s.peer(0); }
  // The seat must hold a unit, since the lookup's pointer is dereferenced unchecked.
  combat::Player& bot(int seat) { return *unitInSeat(w(), seat); }
  // GetInstance takes no world argument, so the scope has to be open around it. The returned
  // reference outlives the scope.
  combat::Player& local() {
    engine::World::Scope in(w());
    return *connection::GameManager::GetInstance()->localPlayer;
  }
  void setShared(combat::Player& p, int health, int shield) {
    engine::World::Scope in(w());
    connection::PlayerExtensions::SetHealth(p.GetView(), health);
    connection::PlayerExtensions::SetShield(p.GetView(), shield);
  }
  app::Session s;
};
}  // namespace

// The rate is 3 per second, or 30 with "Edgy" below half health. At 60 frames a second one frame
// adds 0.05 or 0.5, so 4.0 becomes 4.05 or 4.5.
TEST_F(UnitTest, SpeedRecoversWithTheSpeedUpgrades) {
  struct Case {
    std::vector<std::string> upgrades;
    int health, shield;
    float from;
    int frames;
    float expected;
  };
  const float f = static_cast<float>(engine::Time::kFixedFrame);
  const Case cases[] = {
      {{}, 10, 10, 4.0f, 1, 4.0f + 3 * f},
      {{"Edgy"}, 4, 10, 4.0f, 1, 4.0f + 30 * f},  // below half of 10: fast
      {{"Edgy"}, 5, 10, 4.0f, 1, 4.0f + 3 * f},   // half is not below half
      {{"Edgy"}, 4, 10, 8.9f, 2, 8.9f + 30 * f},  // no clamp, then no change
      {{}, 10, 10, 9.2f, 1, 9.2f},                // never lowered here
      {{"Overclocked"}, 10, 0, 9.0f, 1, 9.0f},    // no shield: the plain cap
  };
  for (const Case& c : cases) {
    // The cases reuse one bot, so upgrades, shared values and speed are all set afresh before
    // stepping; a leftover from the previous row would change the result.
    combat::Player& p = bot(3);
    p.upgrades = c.upgrades;
    setShared(p, c.health, c.shield);
    p.motion.moveSpeed = c.from;
    for (int i = 0; i < c.frames; ++i) s.stepOnly({0});
    EXPECT_NEAR(p.motion.moveSpeed, c.expected, 1e-4) << c.from << " health " << c.health;
  }
  // "Goblin", "Ogre" and "Overclocked" with a shield: 9.5 + 0.5 - 1.25.
  combat::Player& p = bot(4);
  p.upgrades = {"Goblin", "Ogre", "Overclocked"};
  setShared(p, 10, 2);
  p.motion.moveSpeed = 4;
  // Going from 4 to 8.75 at 3 per second takes about 1.6 seconds, so three seconds leave time to
  // reach the cap and show that the speed stays there.
  s.run(3);
  EXPECT_GE(p.motion.moveSpeed, 8.75f);
  // A step is added whole while the speed is below the cap, so the end value may pass 8.75 by less
  // than one step of 0.05.
  EXPECT_LT(p.motion.moveSpeed, 8.75f + 3 * f);
}

// The angle is cut toward zero, then wrapped into a signed 16-bit value: -45.7 gives -45, and
// 40000.4 gives 40000, which wraps to -25536.
TEST_F(UnitTest, TheTurretHeadingIsAWholeDegreeInSixteenBits) {
  combat::Player& p = local();
  const std::pair<float, int> cases[] = {{359.9f, 359}, {-45.7f, -45}, {90.0f, 90}, {40000.4f, 40000 - 65536}};
  for (auto [rot, stored] : cases) {
    p.RotateTurret(rot);
    EXPECT_EQ(p.netState.turretRotation, stored) << rot;
    float yaw = engine::toEulerDegrees(p.turret->transform().rotation()).y;
    // Adding 200 full turns (72000) makes any 16-bit value positive, so fmod lands in 0 to 360:
    // -45 gives 315. For -25536 it gives 24, not the 40 of the unwrapped angle, because 65536 is
    // not a multiple of 360.
    float expected = std::fmod(static_cast<float>(stored) + 360.0f * 200, 360.0f);
    EXPECT_NEAR(yaw, expected, 0.01f) << rot;
    ASSERT_TRUE(p.world().findFirst<frontend::FollowTarget>());
    // The camera gets the stored whole degree, not the raw angle, so it agrees with the turret.
    EXPECT_EQ(p.world().findFirst<frontend::FollowTarget>()->lookAtRot, static_cast<float>(stored));
  }
}

TEST_F(UnitTest, AssemblyWiresTurretMuzzlesAndCameraTarget) {
  combat::Player& p = local();
  ASSERT_TRUE(p.assembled);
  ASSERT_TRUE(p.turret);
  for (auto& muzzle : p.shotPos) EXPECT_TRUE(muzzle);
  EXPECT_NE(p.shotPos[0].get(), p.shotPos[1].get()) << "one muzzle per weapon copy";
  ASSERT_TRUE(p.world().findFirst<frontend::FollowTarget>());
  EXPECT_EQ(p.world().findFirst<frontend::FollowTarget>()->target.get(), p.turret.get()) << "the camera follows the upper body";
  EXPECT_TRUE(p.turret->transform().isChildOf(p.transform()));
  EXPECT_FALSE(p.display.label) << "the local player never sees its own label";
  // A bot shows the opposite case to the local player: it does carry a label.
  combat::Player& b = bot(5);
  ASSERT_TRUE(b.display.label);
  engine::World::Scope in(w());
  EXPECT_EQ(b.display.label->text, connection::PlayerExtensions::GetName(b.GetView()) + "(lv.8)");
  EXPECT_TRUE(b.sceneObject().component<bots::BotOverride>()->anim) << "a bot's animator comes with its legs";
}

// The same stick input is given twice, first on the floor and then at height 1.4. The first must
// shift the body sideways, the second must only lower it by about 1.
TEST_F(UnitTest, MovingStepsForwardUnlessTheUnitStandsTooHigh) {
  combat::Player& p = local();
  s.run(1);  // settled on the floor
  glm::vec3 before = p.transform().position();
  p.motion.moveSpeed = 6;
  {
    engine::World::Scope in(w());
    p.Move({0, 1});
  }
  for (int i = 0; i < 3; ++i) s.stepOnly({0});  // the body moves in the next physics step
  glm::vec3 moved = p.transform().position();
  EXPECT_GT(glm::length(glm::vec2(moved.x - before.x, moved.z - before.z)), 0.05f);

  {
    engine::World::Scope in(w());
    p.MoveEnd();  // releasing the stick stops the body
  }
  // Only the height differs from the starting place, so the second push is judged by height alone.
  p.transform().setPosition({before.x, 1.4f, before.z});
  for (int i = 0; i < 2; ++i) s.stepOnly({0});  // the body takes up its new place
  glm::vec3 high = p.transform().position();
  // The unit may sink during the two settling frames; below 1.25 the rest would no longer test the
  // case of standing too high.
  ASSERT_GE(high.y, 1.25f);
  {
    engine::World::Scope in(w());
    p.Move({0, 1});
  }
  for (int i = 0; i < 3; ++i) s.stepOnly({0});
  glm::vec3 pushed = p.transform().position();
  EXPECT_NEAR(pushed.y, high.y - 1.0f, 0.1f);
  EXPECT_NEAR(pushed.x, high.x, 0.01f);
  EXPECT_NEAR(pushed.z, high.z, 0.01f);
}

TEST(SpawnPoints, DrawsInsideTheVolumeAtItsOwnHeight) {
  engine::World world(5);
  engine::World::Scope in(world);
  auto& gm = world.createObject("GameManager").addComponent<connection::GameManager>();
  // Appends one team entry per call, so the order of the calls fixes the index later passed to
  // GetSpawnPosition. Without a volume the point has no collider and its own position is the
  // answer.
  auto spawn = [&](glm::vec3 at, std::optional<glm::vec3> volume, glm::vec3 centre = {}) {
    engine::SceneObject& o = world.createObject("spawn");
    o.transform().setPosition(at);
    if (volume) {
      auto& box = o.addComponent<physics::BoxCollider>();
      box.size = *volume;
      box.center = centre;
      box.isTrigger = true;
    }
    gm.teams.push_back({"", engine::Ref<engine::SceneObject>(o)});
  };
  spawn({3, 1, 4}, std::nullopt);
  // Centred on (20, 0, 5) with size 10 by 4, the volume allows x from 15 to 25 and z from 3 to 7,
  // the limits checked below.
  spawn({20, 0, 5}, glm::vec3(10, 2, 4));
  // With its centre raised by 5 and a height of 2, the volume spans y from 4 to 6, so a draw at
  // the spawn's own height of 0 cannot fall inside.
  spawn({0, 0, 0}, glm::vec3(4, 2, 4), glm::vec3(0, 5, 0));  // the volume floats above its own height
  EXPECT_EQ(gm.GetSpawnPosition(0), glm::vec3(3, 1, 4));
  bool sawLow = false, sawHigh = false;
  // The outer strips looked for are each a tenth of the width, so 500 even draws would practically
  // never miss one.
  for (int i = 0; i < 500; ++i) {
    glm::vec3 p = gm.GetSpawnPosition(1);
    ASSERT_GE(p.x, 15);
    ASSERT_LE(p.x, 25);
    ASSERT_GE(p.z, 3);
    ASSERT_LE(p.z, 7);
    ASSERT_EQ(p.y, 0);
    sawLow |= p.x < 16;
    sawHigh |= p.x > 24;
  }
  EXPECT_TRUE(sawLow && sawHigh) << "the draws cover the volume";
  glm::vec3 outside = gm.GetSpawnPosition(2);
  EXPECT_EQ(outside.y, 0) << "every draw misses the volume in height; the last one is used";
  EXPECT_LE(std::abs(outside.x), 2);
  EXPECT_LE(std::abs(outside.z), 2);
}

TEST_F(UnitTest, ALocalDeathNamesTheKillerAndEndsTheMatchAfterTheRespawnTime) {
  combat::Player& p = local();
  int sentAtFrame = -1;
  // The handler records the frame of the call; -1 means not sent yet, which lets the test check
  // both that it is not early and that it arrives on time.
  net::handle(p.GetView(), unit_calls::kRpcPlayerDead, [&](int16_t killer, int16_t, int32_t, int32_t, bool leaving) {
    sentAtFrame = w().time().frameCount();
    EXPECT_EQ(killer, 0) << "the second death call names no killer";
    EXPECT_TRUE(leaving) << "and says it is the dead human leaving";
  });
  // The scope closes once the manager is found, so none is held open while the session runs below.
  auto* gm = [&] {
    engine::World::Scope in(w());
    return connection::GameManager::GetInstance();
  }();
  int start = w().time().frameCount();
  {
    engine::World::Scope in(w());
    gm->DisplayDeath();
  }
  EXPECT_EQ(gm->ui->deathText->text, "KILLED BY\nYOURSELF\n") << "no killer recorded";
  // Stops after 299 of the 300 frames that make up 5 seconds, so the single step that follows is
  // the one that must send the call.
  s.run(5.0 - engine::Time::kFixedFrame);
  EXPECT_EQ(sentAtFrame, -1);
  s.stepOnly({0});
  EXPECT_EQ(sentAtFrame, start + 300) << "on the first frame at which 5 seconds have passed";

  // The killer is set only after the first display, which had to see none; the second display must
  // pick up the bot's name.
  p.killedBy = engine::Ref<engine::SceneObject>(bot(9).sceneObject());
  {
    engine::World::Scope in(w());
    gm->DisplayDeath();
    EXPECT_EQ(gm->ui->deathText->text, "KILLED BY\n" + connection::PlayerExtensions::GetName(bot(9).GetView()) + "\n");
  }
}

TEST_F(UnitTest, ScoreByModeAndType) {
  engine::World::Scope in(w());
  auto* gm = connection::GameManager::GetInstance();
  struct Case {
    connection::GameMode mode;
    connection::ScoreType type;
    int added;
  };
  const Case cases[] = {{connection::GameMode::TDM, connection::ScoreType::Kill, 1},
                        {connection::GameMode::TDM, connection::ScoreType::Capture, 0},
                        {connection::GameMode::CTF, connection::ScoreType::Kill, 1},
                        {connection::GameMode::CTF, connection::ScoreType::Capture, 10}};
  for (const Case& c : cases) {
    gm->gameMode = c.mode;
    // The score lives in the room and grows from case to case, so it is read again before each
    // addition and only the difference is compared.
    int before = (*connection::RoomExtensions::GetScore(connection::room()))[2];
    gm->AddScore(c.type, 2);
    EXPECT_EQ((*connection::RoomExtensions::GetScore(connection::room()))[2], before + c.added);
  }
}
