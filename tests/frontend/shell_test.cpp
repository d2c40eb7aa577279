// The application shell on the game's menu: the kept carrier, play again
// after a match, the back key, the reminders and the social links.
#include <gtest/gtest.h>

#include "connection/keys.h"
#include "content/scenes.h"
#include "engine/application.h"
#include "engine/input.h"
#include "frontend/back_button.h"
#include "frontend/dont_destroy_manager.h"
#include "frontend/links.h"
#include "frontend/notification.h"
#include "frontend/ui_main.h"
#include "frontend/ui_restart_button.h"
#include "services/platform_services.h"
#include "services/recording_services.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kEmptyScene = 7;  // a scene without a menu

// Each test starts one frame into the menu, with recorders in place of the notifications, the
// social SDK and the link opener, so that it can read what the game asked of them.
class Shell : public ::testing::Test {
 protected:
  engine::World world;
  // Lets the game's statics, such as DontDestroyManager::GetInstance(), find this world. Declared
  // after world, so it ends first.
  engine::World::Scope scope{world};
  // Not owned: the platform services take the recorders over in the constructor, which notes these
  // pointers before the moves.
  services::RecordingNotifications* notes = nullptr;
  services::RecordingSocialSdk* social = nullptr;
  services::RecordingUrlOpener* urls = nullptr;

  Shell() {
    auto& platform = world.system<services::PlatformServices>();
    auto n = std::make_unique<services::RecordingNotifications>();
    auto s = std::make_unique<services::RecordingSocialSdk>();
    auto u = std::make_unique<services::RecordingUrlOpener>();
    notes = n.get();
    social = s.get();
    urls = u.get();
    platform.install(std::unique_ptr<services::LocalNotifications>(std::move(n)));
    platform.install(std::unique_ptr<services::SocialSdk>(std::move(s)));
    platform.install(std::unique_ptr<services::UrlOpener>(std::move(u)));
    world.prefs().setString(connection::PrefsKeys::configUrl, "http://127.0.0.1:1/config");  // no configuration here
    content::registerContent(world);
    world.registerScene(kEmptyScene, "Empty", [](engine::World& w) { w.createObject("Nothing"); });
    // The step gives the menu its first frame. The reminder test counts on it: it expects the
    // services initialised once without stepping the world itself.
    world.loadSceneNow(content::kMenuScene);
    world.step(kFrame);
  }
  void run(double seconds) { world.run(seconds, kFrame); }
  // Looked up on each call, since a load of the menu replaces the object. It needs a scene with a
  // menu; in the empty one there is nothing to dereference.
  frontend::UIMain& menu() { return *world.findFirst<frontend::UIMain>(); }
  bool tutorialShown() { return menu().tutorial->activeFlag(); }
  engine::SceneObject& exitWindow() { return *world.findFirst<frontend::backButton>()->exitWindow; }
};

TEST_F(Shell, TheFirstCarrierStaysThroughEveryLoadOfTheMenuAndLaterCopiesGoUnstarted) {
  frontend::DontDestroyManager* first = frontend::DontDestroyManager::GetInstance();
  ASSERT_NE(first, nullptr);
  for (int load = 0; load < 2; ++load) {
    world.loadScene(content::kMenuScene);
    run(0.1);
  }
  EXPECT_EQ(frontend::DontDestroyManager::GetInstance(), first);
  // Inactive carriers count too, so a copy that was merely switched off would show up here.
  EXPECT_EQ(world.findAll<frontend::DontDestroyManager>(true).size(), 1u);
  EXPECT_EQ(social->initialisations, 1) << "the copies' services never started";
}

// The match display leaves a kept "RestartNow" object behind and returns to the menu.
TEST_F(Shell, RestartPressesPlayOnceHalfASecondAfterTheMenuLoadsThenGoes) {
  engine::SceneObject& restart = world.createObject("RestartNow");
  restart.addComponent<frontend::UIRestartButton>();
  world.keepAcrossLoads(restart);
  world.loadScene(content::kMenuScene);
  world.step(kFrame);  // the menu loads at the end of this frame
  // Read after the load, so that the wait is not counted from the request. The loop gives up after
  // 2 s, so a missing press fails the check below instead of hanging the test.
  const double loadedAt = world.time().timeExact();
  while (!tutorialShown() && world.time().timeExact() < loadedAt + 2) world.step(kFrame);
  // One and a half frames is 25 ms, so 0.475 s to 0.525 s passes. The clock moves in whole frames,
  // so the press can be seen a frame late.
  EXPECT_NEAR(world.time().timeExact() - loadedAt, 0.5, 1.5 * kFrame) << "Play came 0.5 s after the load";
  run(kFrame);
  EXPECT_EQ(world.find("RestartNow"), nullptr);

  menu().tutorial->setActive(false);
  world.loadScene(content::kMenuScene);
  run(2);
  EXPECT_FALSE(tutorialShown()) << "a later load starts nothing";
}

TEST_F(Shell, RestartIntoASceneWithoutAMenuStartsNothingAndStillGoes) {
  engine::SceneObject& restart = world.createObject("RestartNow");
  restart.addComponent<frontend::UIRestartButton>();
  world.keepAcrossLoads(restart);
  world.loadScene(kEmptyScene);
  // Twice the delay, so the moment of the press passes with no menu there. The tutorial can't be
  // asked about here, as menu() would find nothing.
  run(1);
  EXPECT_EQ(world.find("RestartNow"), nullptr);
  EXPECT_EQ(world.activeSceneIndex(), kEmptyScene);
}

TEST_F(Shell, TheBackKeyShowsTheExitWindowAndHidesItAgain) {
  engine::Input& keys = world.system<engine::Input>();
  EXPECT_FALSE(exitWindow().activeFlag());
  for (bool shownAfter : {true, false, true}) {
    // Press and release get a frame each, so that each round is a new key press and not one long
    // hold. The rounds end with the window open, ready for Stay.
    keys.press(frontend::backButton::kBackKey);
    world.step(kFrame);
    keys.release(frontend::backButton::kBackKey);
    world.step(kFrame);
    EXPECT_EQ(exitWindow().activeFlag(), shownAfter);
  }
  ASSERT_TRUE(world.find("Stay")->component<engine::Button>()->click());
  EXPECT_FALSE(exitWindow().activeFlag());
  EXPECT_FALSE(engine::quitRequested(world));
  keys.press(frontend::backButton::kBackKey);
  world.step(kFrame);
  ASSERT_TRUE(world.find("Quit")->component<engine::Button>()->click());
  EXPECT_TRUE(engine::quitRequested(world));
}

TEST_F(Shell, LosingFocusSchedulesFiveRemindersAndRegainingItCancelsThem) {
  ASSERT_EQ(social->initialisations, 1);
  ASSERT_EQ(notes->initialisations.size(), 1u);
  EXPECT_TRUE(notes->initialisations[0].cancelPending);
  world.sendFocusChanged(false);
  struct Expected {
    double hours;
    std::string text;
  };
  // The delays count from the loss of focus, not from one reminder to the next: 24 hours is 86400
  // s and 720 hours is 2592000 s. Whole numbers of this size are exact in a double, so they are
  // compared without a tolerance.
  const Expected expected[] = {{24, "Got spare 5 minutes to spend?"},
                               {48, "Spare 5 minutes to level up?"},
                               {96, "Did you know that it only take 5 minutes for a match?"},
                               {168, "5 minutes, 15 kills. What could've gone wrong?"},
                               {720, "Are you free now? we need you!"}};
  ASSERT_EQ(notes->pending.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const services::Reminder& r = notes->pending[i];
    EXPECT_EQ(r.title, "Torvane Clash");
    EXPECT_EQ(r.text, expected[i].text);
    EXPECT_EQ(r.delaySeconds, expected[i].hours * 3600);
    EXPECT_TRUE(r.smallIcon.empty() && r.largeIcon.empty() && r.customData.empty());
  }
  world.sendFocusChanged(true);
  EXPECT_TRUE(notes->pending.empty());
  EXPECT_TRUE(notes->initialisations.back().cancelPending);
  // Losing focus a second time must leave five reminders and not ten, so the cancelled set may not
  // linger.
  world.sendFocusChanged(false);
  EXPECT_EQ(notes->pending.size(), 5u) << "one set at a time";
}

TEST_F(Shell, ALinkOpensTheWebPageOnlyWhenTheNetworksApplicationDidNotTakeOver) {
  frontend::Links& links = *world.findFirst<frontend::Links>();
  ASSERT_TRUE(links.youtubeControl->click());
  EXPECT_EQ(urls->opened, std::vector<std::string>{frontend::Links::kYoutube.appAddress});
  // Stops one frame short of the full second, when the web page must still be held back; the next
  // frame brings it.
  run(1 - kFrame);
  EXPECT_EQ(urls->opened.size(), 1u);
  run(kFrame);
  EXPECT_EQ(urls->opened.back(), frontend::Links::kYoutube.webAddress) << "no pause within a second";

  urls->opened.clear();
  ASSERT_TRUE(links.facebookControl->click());
  world.sendPauseChanged(true);  // the other application took over
  // The game is back well before the second is over, and the web page is still skipped: the link
  // goes by the pause it remembers, not by whether the game is paused when the wait ends.
  world.sendPauseChanged(false);
  run(2);
  EXPECT_EQ(urls->opened, std::vector<std::string>{frontend::Links::kFacebook.appAddress});
  EXPECT_FALSE(links.mIsAppLeft) << "the pause was used up";

  // A pause left over from before a link skips that link's web page once.
  urls->opened.clear();
  world.sendPauseChanged(true);
  world.sendPauseChanged(false);
  ASSERT_TRUE(links.twitterControl->click());
  ASSERT_TRUE(links.twitterControl->click());
  run(2);
  // Both clicks open the application's address at once and wait side by side. The first wait to
  // end uses up the old pause and opens nothing; the second finds none left and opens the web
  // page, which makes three addresses and not four.
  EXPECT_EQ(urls->opened, (std::vector<std::string>{frontend::Links::kTwitter.appAddress,
                                                   frontend::Links::kTwitter.appAddress,
                                                   frontend::Links::kTwitter.webAddress}));
}

}  // namespace
