// The rest of the match screen: the death notice, world-space elements that
// face the camera, and the ways out of the match.
#include <gtest/gtest.h>

#include "connection/net_access.h"
#include "connection/room_door.h"
#include "connection/network_manager.h"
#include "content/scenes.h"
#include "common/upgrade_rules.h"
#include "display_fixture.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "frontend/ui_billboard.h"
#include "frontend/ui_main.h"

using namespace display_test;

TEST_F(MatchScreen, TheDeathNoticeNamesTheKillerAndHidesTheControls) {
  // Kept open for the whole test because the calls on the display are made here directly, outside
  // a step.
  engine::World::Scope in(w());
  frontend::UIGame& game = ui();
  game.deathText->text = "Rocket Activated\n";
  game.resetText();  // a grant notice waiting to be cleared
  game.SetDeathText("Rex");
  EXPECT_EQ(game.deathText->text, "KILLED BY\nRex\n");
  EXPECT_FALSE(game.moveControl->sceneObject().activeFlag());
  EXPECT_FALSE(game.fireButton->sceneObject().activeFlag());
  EXPECT_FALSE(game.LocalPlayerHealthSlider->sceneObject().activeFlag());
  EXPECT_FALSE(game.UpgradeProgressParent->activeFlag());
  // Leaves time for the clear requested by resetText to run, which would wipe the notice if
  // SetDeathText had not cancelled it.
  s.run(6);
  EXPECT_EQ(game.deathText->text, "KILLED BY\nRex\n") << "the pending clear was stopped";
}

TEST_F(MatchScreen, QuittingLeavesAConnectionFailureToReportAndDisconnectingDoesNot) {
  auto* manager = [&] {
    engine::World::Scope in(w());
    return connection::NetworkManagerCustom::GetInstance();
  }();
  EXPECT_TRUE(manager->disconnected) << "set when the display started";
  {
    engine::World::Scope in(w());
    ui().Disconnect();
  }
  // Disconnect lowers the flag at once, before the run below brings up the menu, so a chosen exit
  // isn't taken for a failed connection there.
  EXPECT_FALSE(manager->disconnected);
  s.run(0.1);
  EXPECT_EQ(w().activeSceneIndex(), content::kMenuScene);
}

// Restarting carries a pressed Play across the return to the menu.
TEST_F(MatchScreen, RestartPressesPlayOnTheMenuHalfASecondAfterItLoads) {
  {
    engine::World::Scope in(w());
    ui().Restart();
  }
  s.stepOnly({0});
  ASSERT_EQ(w().activeSceneIndex(), content::kMenuScene);
  ASSERT_TRUE(w().find("RestartNow"));
  auto* menu = w().findFirst<frontend::UIMain>();
  ASSERT_TRUE(menu);
  s.run(0.4);
  EXPECT_FALSE(menu->loadingWindow->activeFlag());
  EXPECT_EQ(w().activeSceneIndex(), content::kMenuScene);
  // The autopilot went past the tutorial on the way in, so Play goes straight on to the next match.
  s.run(0.2);
  EXPECT_EQ(w().activeSceneIndex(), content::kMatchScene) << "Play was pressed";
  EXPECT_FALSE(w().find("RestartNow"));
}

// The back key opens the exit window; STAY or the back key again closes it,
// and LEAVE MATCH is a planned leave: the menu comes back without an error.
TEST_F(MatchScreen, TheBackKeyOpensTheExitWindowAndLeavingReturnsToTheMenuWithoutAnError) {
  auto pressBack = [&] {
    engine::World::Scope in(w());
    w().system<engine::Input>().press(engine::keys::kBack);
    s.stepOnly({0});
    w().system<engine::Input>().release(engine::keys::kBack);
    s.stepOnly({0});
  };
  auto button = [&](const char* name) {
    return w().find("Exit Window")->transform().find(name)->sceneObject().component<engine::Button>();
  };
  auto exitShown = [&] { return w().find("Exit Window") != nullptr; };
  ASSERT_FALSE(exitShown());
  pressBack();
  ASSERT_TRUE(exitShown());
  pressBack();
  EXPECT_FALSE(exitShown()) << "the back key closes it again";
  pressBack();
  {
    engine::World::Scope in(w());
    ASSERT_TRUE(button("Stay")->click());
  }
  EXPECT_FALSE(exitShown());
  EXPECT_EQ(w().activeSceneIndex(), content::kMatchScene);
  pressBack();
  {
    engine::World::Scope in(w());
    ASSERT_TRUE(button("Leave")->click());
  }
  s.run(0.2);
  ASSERT_EQ(w().activeSceneIndex(), content::kMenuScene);
  engine::World::Scope in(w());
  EXPECT_FALSE(connection::room().inRoom());
  EXPECT_FALSE(w().findFirst<frontend::UIMain>()->connectionErrorWindow->activeFlag());
}

TEST(Billboard, FacesTheWayTheCameraLooksAndScalesWithItsDistance) {
  engine::World world;
  engine::World::Scope in(world);
  engine::SceneObject& camera = world.createObject("Main Camera");
  camera.addComponent<engine::Camera>().isMain = true;
  // The label stays at the origin, so the distance is sqrt(12² + 16²) = 20, and the expected scale
  // of 0.2 is a hundredth of that.
  camera.transform().setPosition({0, 12, -16});
  camera.transform().lookAt({0, 0, 0});
  engine::SceneObject& label = world.createObject("Label");
  auto& board = label.addComponent<frontend::UIBillboard>();
  board.scaleWithDistance = true;
  world.step(1.0 / 60);
  // The label takes over the camera's own directions and isn't turned towards the camera's
  // position, so labels anywhere on the screen stay parallel to it.
  EXPECT_NEAR(glm::length(label.transform().forward() - camera.transform().forward()), 0, 1e-4f);
  EXPECT_NEAR(glm::length(label.transform().up() - camera.transform().up()), 0, 1e-4f);
  EXPECT_NEAR(board.size, 20, 1e-4f);
  EXPECT_NEAR(glm::length(label.transform().localScale() - glm::vec3(0.2f)), 0, 1e-5f);
  board.scaleWithDistance = false;
  // Changed together with the switch, so the scale would visibly move if the board still applied
  // it.
  board.scaleMultiplier = 3;
  world.step(1.0 / 60);
  EXPECT_NEAR(label.transform().localScale().x, 0.2f, 1e-5f) << "left as it was";
}

// The charge bars first, in counter order, each full at its threshold; then
// the perks' lights and the contract's count.
TEST_F(MatchScreen, EveryUpgradeHasItsIndicatorInItsSlotFullAtItsRange) {
  struct Expected {
    std::string_view upgrade;
    float range;
  };
  std::vector<Expected> slots;
  for (const auto& row : test_rules::kChargeRows) slots.push_back({row.upgrade, static_cast<float>(row.threshold)});
  ASSERT_EQ(slots.size(), static_cast<size_t>(test_rules::kFirstPerkIndicator));
  for (const auto& perk : test_rules::kPerkIndicators) slots.push_back({perk.upgrade, perk.range});
  ASSERT_EQ(ui().upgradeProgress.size(), slots.size());
  for (size_t i = 0; i < slots.size(); ++i) {
    EXPECT_EQ(ui().upgradeProgress[i]->name(), slots[i].upgrade) << "slot " << i;
    EXPECT_EQ(ui().indicatorSlider(static_cast<int>(i))->maxValue, slots[i].range) << slots[i].upgrade;
    EXPECT_FALSE(ui().upgradeProgress[i]->activeFlag()) << slots[i].upgrade << " before any grant";
  }
}

TEST_F(MatchScreen, TheSpeedUpgradeIndicatorsLightWhileTheyAct) {
  struct Case {
    int health, shield;
    float edgy, overclocked;
  };
  combat::Player& unit = local();
  unit.upgrades = {"Edgy", "Overclocked"};
  // Edgy is lit at health 4 and 1 and dark at 5 and 10; Overclocked is lit with a shield of 1 or 3
  // and dark at 0. The order makes each indicator go both on and off, so a value left from the
  // case before would be caught.
  for (Case c : {Case{4, 0, 1, 0}, Case{5, 1, 0, 1}, Case{10, 3, 0, 1}, Case{1, 0, 1, 0}}) {
    setShared(unit, c.health, c.shield);
    s.stepOnly({0});
    EXPECT_EQ(ui().indicatorSlider(25)->value(), c.edgy) << c.health;
    EXPECT_EQ(ui().indicatorSlider(27)->value(), c.overclocked) << c.shield;
  }
  // Ties the slider indices used above to the upgrades they stand for, so a reordered list fails
  // here by name.
  EXPECT_EQ(ui().upgradeProgress[25]->name(), "Edgy");
  EXPECT_EQ(ui().upgradeProgress[27]->name(), "Overclocked");
}

// A bar shows the share of a full bar that is left: health out of the
// machine's 10, shield out of the 10 a machine starts with (more, from a
// power-up, still reads full).
TEST_F(MatchScreen, TheBarsOverAMachineFillWithTheShareOfHealthAndShieldLeft) {
  struct Case {
    int value;
    float fill;
  };
  const Case shieldCases[] = {{0, 0}, {1, 0.1f}, {6, 0.6f}, {10, 1}, {12, 1}};
  const Case healthCases[] = {{0, 0}, {1, 0.1f}, {5, 0.5f}, {10, 1}};
  combat::Player* bot = nullptr;
  for (combat::Player* p : w().findAll<combat::Player>())
    if (p->isAi) bot = p;
  ASSERT_TRUE(bot && bot->display.shieldSlider && bot->display.healthSlider);
  auto fill = [](const engine::Slider& bar) { return (bar.value() - bar.minValue) / (bar.maxValue - bar.minValue); };
  engine::World::Scope in(w());
  for (const Case& c : shieldCases) {
    bot->display.showShield(c.value);
    EXPECT_NEAR(fill(*bot->display.shieldSlider), c.fill, 1e-5f) << "shield " << c.value;
  }
  for (const Case& c : healthCases) {
    bot->display.showHealth(c.value);
    EXPECT_NEAR(fill(*bot->display.healthSlider), c.fill, 1e-5f) << "health " << c.value;
  }
}
