// Play: the tutorial gate, matchmaking behind the loading window, the
// time-out and the connection error window.
#include "common/held_bots.h"
#include "engine/input.h"
#include "frontend/tutorial_text.h"
#include "menu_fixture.h"

namespace {
// Uses the base fixture's silent server, so an online attempt stays in Connecting until something
// in the menu or the test ends it.
class Play : public menu_test::Menu {
 protected:
  bool shown(const engine::Ref<engine::SceneObject>& window) { return window && window->activeInTree(); }
  bool connecting() { return room().state() == net::RoomClient::State::Connecting; }
};
}  // namespace

// Fewer than 25 unlocked entries and the tutorial comes first; no connection starts.
TEST_F(Play, TheTutorialComesFirstBelow25Unlocks) {
  struct Case {
    int extraUnlocks;  // beyond the 21 weapon upgrades of the first start
    // The rows sit on both sides of the gate: 21 + 3 = 24 still brings the tutorial, 21 + 4 = 25
    // goes online.
    bool tutorial;
  } cases[] = {{0, true}, {3, true}, {4, false}, {9, false}};
  for (const Case& c : cases) {
    // Each round begins as a new player; without this the unlocks of the previous row would still
    // count.
    world.prefs().deleteAll();
    startMenu();
    unlock(c.extraUnlocks);
    ASSERT_TRUE(menu().playButton->click());
    SCOPED_TRACE(21 + c.extraUnlocks);
    EXPECT_EQ(shown(menu().tutorial), c.tutorial);
    EXPECT_EQ(shown(menu().loadingWindow), !c.tutorial);
    EXPECT_EQ(connecting(), !c.tutorial);
    // Ends the attempt of the online rows, so that the next round's connecting() speaks for its
    // own press alone.
    room().disconnect();
    world.step(menu_test::kFrame);
  }
}

TEST_F(Play, GoingOnPastTheTutorialPlaysOfflineAgainstBots) {
  startMenu();
  // Nothing was unlocked beyond the first start's entries, so this press opens the tutorial.
  menu().playButton->click();
  ASSERT_TRUE(menu().tutorialContinueButton->click());
  EXPECT_TRUE(room().isOffline());
  for (int i = 0; i < 10 && world.activeSceneIndex() != content::kMatchScene; ++i) world.step(menu_test::kFrame);
  EXPECT_EQ(world.activeSceneIndex(), content::kMatchScene);
}

// Once closed, by either of its controls, the tutorial waits until the
// player has been past the gate and falls below it again.
TEST_F(Play, TheTutorialOnceClosedIsNotShownAgainUntilThePlayerHasPassedTheGate) {
  const std::pair<const char*, engine::Ref<engine::Button> frontend::UIMain::*> closers[] = {
      {"BACK", &frontend::UIMain::tutorialCloseButton}, {"GOT IT", &frontend::UIMain::tutorialContinueButton}};
  for (auto [what, closer] : closers) {
    SCOPED_TRACE(what);
    world.prefs().deleteAll();
    startMenu();
    ASSERT_TRUE(menu().playButton->click());
    ASSERT_TRUE(shown(menu().tutorial));
    ASSERT_TRUE((menu().*closer)->click());
    EXPECT_FALSE(shown(menu().tutorial));
    world.run(0.5);  // GOT IT goes on into a match
    room().disconnect();
    world.run(0.5);
    startMenu();  // a later visit to the menu, or a later run of the game
    ASSERT_TRUE(menu().playButton->click());
    EXPECT_FALSE(shown(menu().tutorial));
    EXPECT_TRUE(shown(menu().loadingWindow));
    EXPECT_TRUE(room().isOffline()) << "still below the gate: offline against bots";
    room().disconnect();
    world.step(menu_test::kFrame);
  }
  // Past the gate and back below it, as a run with every entry unlocked leaves a player.
  startMenu();
  unlock(4);
  ASSERT_TRUE(menu().playButton->click());
  EXPECT_TRUE(shown(menu().loadingWindow));
  room().disconnect();
  for (int i = 0; i < 4; ++i) world.prefs().deleteKey(std::string(progression::upgradeManager::upgradeList[i]));
  startMenu();
  ASSERT_TRUE(menu().playButton->click());
  EXPECT_TRUE(shown(menu().tutorial));
}

// The tutorial names the controls of the device in use, and follows a change of device while it is open.
TEST_F(Play, TheTutorialNamesTheControlsOfTheDeviceInUse) {
  struct Case {
    engine::PlayDevice device;
    const char* names;
  } cases[] = {{engine::PlayDevice::Touch, "Drag the stick"},
               {engine::PlayDevice::KeysAndMouse, "WASD"},
               {engine::PlayDevice::Controller, "left stick"}};
  startMenu();
  ASSERT_TRUE(menu().playButton->click());
  ASSERT_TRUE(shown(menu().tutorial));
  const std::string& text = menu().tutorial->transform().find("How To Play")->sceneObject().component<engine::Text>()->text;
  for (const Case& c : cases) {
    world.system<engine::Input>().device = c.device;
    world.step(menu_test::kFrame);
    EXPECT_NE(text.find(c.names), std::string::npos) << text;
    EXPECT_NE(text.find("collect them to level up"), std::string::npos) << text;
  }
}

TEST_F(Play, NoMatchAfterSixtySecondsDisconnectsAndShowsTheError) {
  startMenu();
  unlock(4);
  menu().playButton->click();
  world.run(59.9);
  EXPECT_TRUE(shown(menu().loadingWindow));
  EXPECT_FALSE(shown(menu().connectionErrorWindow));
  EXPECT_TRUE(connecting());
  // Brings the wait to 60.05 seconds, just past the limit.
  world.run(0.15);
  EXPECT_FALSE(shown(menu().loadingWindow));
  EXPECT_TRUE(shown(menu().connectionErrorWindow));
  world.step(menu_test::kFrame);
  EXPECT_EQ(room().state(), net::RoomClient::State::Disconnected);
}

TEST_F(Play, TheTimeOutEndsWithTheMenu) {
  startMenu();
  menu().playButton->click();
  menu().tutorialContinueButton->click();
  world.run(5);
  test_support::holdBots(world);  // nobody fights, so the unit lives on
  world.run(60);
  EXPECT_EQ(world.activeSceneIndex(), content::kMatchScene);
  EXPECT_TRUE(room().inRoom()) << "the match was never cut off";
}

TEST_F(Play, AConnectionFailureShowsTheErrorAndStopsTheTimeOut) {
  startMenu();
  unlock(4);
  menu().playButton->click();
  world.run(10);
  // Raised by hand while the silent server keeps the client in Connecting. After 10 + 55 = 65
  // seconds that state is still there only if the time-out was stopped.
  connection::NetworkManagerCustom::connectionFailedEvent().raise();
  EXPECT_FALSE(shown(menu().loadingWindow));
  EXPECT_TRUE(shown(menu().connectionErrorWindow));
  world.run(55);
  EXPECT_TRUE(connecting()) << "the stopped time-out did not disconnect";
}

TEST_F(Play, BackFromAMatchThatWasCutOffTheMenuShowsTheError) {
  startMenu();
  EXPECT_FALSE(shown(menu().connectionErrorWindow));
  // The flag sits on the manager, which survives the reload, so the second start of the menu finds
  // it.
  connection::NetworkManagerCustom::GetInstance()->disconnected = true;
  startMenu();
  EXPECT_TRUE(shown(menu().connectionErrorWindow));
}

// The connection manager outlives the menu; its failure event must not reach a menu that has gone.
TEST_F(Play, AMenuThatHasGoneHearsNoFailure) {
  startMenu();
  world.loadSceneNow(content::kMatchScene);
  EXPECT_EQ(connection::NetworkManagerCustom::connectionFailedEvent().size(), 0u);
  // With no subscriber left, raising the event must run no handler of the destroyed menu.
  connection::NetworkManagerCustom::connectionFailedEvent().raise();
}
