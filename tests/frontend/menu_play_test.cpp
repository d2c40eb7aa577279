// Play: the tutorial gate, matchmaking behind the loading window, the
// time-out and the connection error window.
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
  // Longer than the sixty seconds of the time-out, so one that survived the change of scene would
  // have taken the player out of the room by now.
  world.run(65);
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
