// The menu's version gate against a real torvane-server serving the remote
// configuration on a free port.
#include <gtest/gtest.h>
#include <signal.h>

#include "common/config_server.h"
#include "connection/keys.h"
#include "content/scenes.h"
#include "engine/application.h"
#include "engine/ref.h"
#include "frontend/ui_main.h"
#include "frontend/version_control.h"
#include "services/platform_services.h"
#include "services/recording_services.h"
#include "services/remote_config.h"

namespace {

using engine::LogLevel;
using test_support::ConfigServer;

constexpr double kFrame = 1.0 / 60.0;
// The cases are built from the running build's own version, so they hold when that version
// changes.
const std::string kVersion(engine::appVersion());

// Values go into the JSON as they are, without escaping, so they must hold no quotes or
// backslashes. live is a list with a semicolon after each version.
std::string configWith(const std::string& live, const std::string& title, const std::string& message) {
  return R"({"live_version": ")" + live + R"(", "title": ")" + title + R"(", "message": ")" + message + R"("})";
}

// What the gate shows.
struct Shown {
  bool panel, ok, retry, update, play;
  bool operator==(const Shown&) const = default;
};
// Names each flag when a comparison fails, so that the test's output tells which control was
// wrong.
std::ostream& operator<<(std::ostream& os, const Shown& s) {
  return os << "panel " << s.panel << " ok " << s.ok << " retry " << s.retry << " update " << s.update << " play "
            << s.play;
}

// A test calls serve() first and then openMenu() with the server's address. Members go in reverse
// order: the scope before its world, then the server, and last the folder that holds the files of
// both.
class Gate : public ::testing::Test {
 protected:
  test_support::ScratchFolder dir;
  std::unique_ptr<ConfigServer> server;
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::World::Scope> scope;  // clicks reach the game's statics through it

  void serve(const std::string& config) {
    test_support::writeFileWhole(dir.file("cfg.json"), config);
    // The configuration is written first, so that the server finds it at its start. When a case
    // replaces the server, the new one starts before the old one is destroyed, so the two need
    // different ports.
    server = std::make_unique<ConfigServer>(TORVANE_SERVER_BIN, dir.file("cfg.json"));
    ASSERT_TRUE(server->ready()) << server->process().transcript();
  }
  // Starts the game's menu; its stored preferences (and the configuration's copy) live in the scratch folder.
  void openMenu(const std::string& url, bool answerInNextFrame = true) {
    // The scope refers to the old world, so it has to go before that world is replaced.
    scope.reset();
    world = std::make_unique<engine::World>();
    scope = std::make_unique<engine::World::Scope>(*world);
    engine::Prefs prefs(dir.file("prefs.json"));
    prefs.load(world->log());
    // Set after the load, so that an address stored by an earlier menu in the same folder can't
    // override this one.
    prefs.setString(connection::PrefsKeys::configUrl, url);
    world->setPrefs(std::move(prefs));
    world->system<services::PlatformServices>().installRecorders();
    world->system<services::RemoteConfig>().answerInNextFrame = answerInNextFrame;
    content::registerContent(*world);
    world->loadSceneNow(content::kMenuScene);
  }
  void run(double seconds) { world->run(seconds, kFrame); }
  // Finds the gate when it is closed as well, since shown() has to report a hidden panel. Looked
  // up on each call because a retry loads the menu again and replaces it.
  frontend::VersionControl& gate() { return *world->findFirst<frontend::VersionControl>(true); }
  engine::Button& play() { return *world->findFirst<frontend::UIMain>()->playButton; }
  std::string title() { return gate().title->text; }
  std::string message() { return gate().message->text; }
  Shown shown() {
    frontend::VersionControl& g = gate();
    // These flags count the parents too: once the panel is closed, its buttons read as hidden
    // whatever their own flags say.
    return {g.sceneObject().activeInTree(), g.okButton->activeInTree(), g.restartButton->activeInTree(),
            g.checkUpdate->activeInTree(),
            // The gate blocks Play by hiding Play itself; the tutorial that Play opens hides the menu round it.
            play().sceneObject().activeFlag()};
  }
  // Searches the log of the current world. openMenu() makes a new world, so a line from an earlier
  // case can't satisfy a later one.
  bool logged(const std::string& text) { return world->log().contains(LogLevel::Info, text); }
};

TEST_F(Gate, TheListOfLiveVersionsDecidesBetweenPlayingAndTheUpdateNotice) {
  struct Case {
    std::string live, message;
    Shown shown;
    std::string title, body;
  };
  const std::string outdatedTitle = "Version " + kVersion + " is outdated";
  auto outdatedBody = [](const std::string& newest) {
    return "A new critical version " + newest +
           " containing important hotfix is now available for download. Update to the latest version to play the "
           "game.";
  };
  // The build is live if one entry equals its version. Otherwise the notice names the last entry:
  // "0.0.8;0.0.9;" gives 0.0.9, with the empty piece after the final semicolon ignored, and "9.9"
  // is read without any semicolon.
  const Case cases[] = {
      {"0.0.9;" + kVersion + ";", "Double levels all weekend", {true, true, false, false, true}, "Hello",
       "Double levels all weekend"},
      {"0.0.9;" + kVersion + ";", "", {false, false, false, false, true}, "Hello", ""},  // nothing to say: gone
      {"0.0.8;0.0.9;", "Hi", {true, false, false, true, false}, outdatedTitle, outdatedBody("0.0.9")},
      // Entries are compared as they are: a space makes another version.
      {"0.0.9; " + kVersion + ";", "Hi", {true, false, false, true, false}, outdatedTitle,
       outdatedBody(" " + kVersion)},
      {"9.9", "Hi", {true, false, false, true, false}, outdatedTitle, outdatedBody("9.9")},
  };
  for (const Case& c : cases) {
    serve(configWith(c.live, "Hello", c.message));
    openMenu(server->url());
    run(0.5);
    EXPECT_EQ(gate().version->text, kVersion);
    EXPECT_EQ(shown(), (Shown{true, false, false, false, true})) << "waiting, with only the version shown";
    // The gate still waits at 0.5 s and must have decided by 0.6 s, so the answer is taken up just
    // after the half second.
    run(0.1);
    EXPECT_TRUE(logged("New settings loaded this session; update values accordingly.")) << c.live;
    EXPECT_EQ(shown(), c.shown) << c.live;
    EXPECT_EQ(title(), c.title) << c.live;
    EXPECT_EQ(message(), c.body) << c.live;
    EXPECT_EQ(play().click(), c.shown.play) << c.live << ": Play is blocked only for an outdated build";
    // Runs past the 7.5 s at which an unanswered gate offers a retry, so a timer left running
    // would show here.
    run(10);
    EXPECT_EQ(shown(), c.shown) << c.live << ": the answer is final";
  }
}

TEST_F(Gate, WithoutALiveVersionListItAsksAgainHalfASecondAfterEveryAnswer) {
  serve(R"({"title": "Hello", "message": "Hi"})");
  openMenu(server->url());
  std::vector<double> answers;
  auto heard = world->system<services::RemoteConfig>().fetchCompleted.subscribe(
      [&](services::ConfigOrigin) { answers.push_back(world->time().timeExact()); });
  run(10);
  // Ten seconds hold at most 20 rounds of half a second. With the 2.5 frames allowed below a round
  // takes up to 0.54 s, which still gives 18, so 15 leaves some room.
  ASSERT_GE(answers.size(), 15u);
  for (size_t i = 1; i < answers.size(); ++i) EXPECT_NEAR(answers[i] - answers[i - 1], 0.5, 2.5 * kFrame);
  EXPECT_EQ(shown(), (Shown{true, false, false, false, true})) << "still waiting, no retry after 7.5 s";
  EXPECT_EQ(title(), "Checking version");

  test_support::writeFileWhole(dir.file("cfg.json"), configWith(kVersion + ";", "Hello", "Hi"));
  // Waits in real time for the server to take up the new file. The game's clock stands still
  // meanwhile, as it moves only when the world is run.
  ASSERT_TRUE(server->process().waitFor("values now served", 5)) << server->process().transcript();
  run(1);
  EXPECT_EQ(shown(), (Shown{true, true, false, false, true})) << "the list arrived: live";
  EXPECT_EQ(message(), "Hi");
}

TEST_F(Gate, WhenTheServerHasGoneTheCopyOfTheLastAnswerIsUsedAndTheGateOffersARetry) {
  const std::string failTitle = "Failed to fetch version info";
  serve(configWith(kVersion + ";", "Hello", "Hi"));
  // Copied while the server exists, because the address is needed again after it has been
  // destroyed.
  const std::string url = server->url();
  openMenu(url);
  run(1);
  ASSERT_EQ(title(), "Hello");
  server.reset();  // the server stops

  gate().RestartGame();  // as the retry control does: the menu loads again and asks again
  run(1);
  EXPECT_TRUE(logged("No settings loaded this session; using cached values from a previous session."));
  EXPECT_EQ(title(), failTitle);
  // The cached list names this very version, yet the gate does not call the build live on the
  // strength of it: the failure title and the retry stay.
  EXPECT_EQ(shown(), (Shown{true, true, true, false, true})) << "retry, or close the gate and play offline";
  EXPECT_EQ(world->system<services::RemoteConfig>().getString("message"), "Hi") << "the cached values are there";

  // With the file gone and a new world that remembers nothing, the defaults are all that is left.
  std::filesystem::remove(dir.file(services::RemoteConfig::kCacheFileName));
  openMenu(url);
  run(1);
  EXPECT_TRUE(logged("No settings loaded this session; using default values."));
  EXPECT_EQ(title(), failTitle);
  EXPECT_TRUE(message().starts_with("Please try again by hitting the retry button.")) << message();

  // A weak reference, not an address: the reloaded gate may live where the old one did.
  engine::Ref<frontend::VersionControl> before(gate());
  ASSERT_TRUE(gate().restartButton->component<engine::Button>()->click());
  run(kFrame);
  EXPECT_FALSE(before) << "retry loads the menu again";
  EXPECT_EQ(title(), "Checking version");
  run(1);
  ASSERT_TRUE(gate().okButton->component<engine::Button>()->click());
  EXPECT_FALSE(shown().panel) << "closed";
  EXPECT_TRUE(play().click()) << "and the player plays offline";
}

// A server that takes the request and never answers (stopped, not gone).
TEST_F(Gate, WhenNoAnswerComesTheRetryShowsSevenAndAHalfSecondsAfterStart) {
  serve(configWith(kVersion + ";", "Hello", "Hi"));
  // Sent once serve() has seen the server ready. The frozen process keeps its port open, so the
  // request is neither refused nor answered.
  server->process().signal(SIGSTOP);
  openMenu(server->url(), /*answerInNextFrame=*/false);
  // Keeps the request from failing by its own timeout, which could bring up the retry by the other
  // path, the one that offers OK as well.
  world->system<services::RemoteConfig>().timeoutSeconds = 120;  // far beyond this test's game time
  world->step(kFrame);
  const double started = world->time().timeExact();
  while (!gate().restartButton->activeInTree() && world->time().timeExact() < 20) world->step(kFrame);
  EXPECT_NEAR(world->time().timeExact() - started, 7.5, 1.5 * kFrame);
  EXPECT_EQ(title(), "Checking version") << "the texts stay as the scene set them";
  EXPECT_EQ(shown(), (Shown{true, false, true, false, true}));
  // A stopped process acts on an ordinary termination signal only after it is continued, so it is
  // woken before the fixture ends it.
  server->process().signal(SIGCONT);
}

// The gate asks the configuration port of the stored room server, unless a
// configuration address is stored.
TEST(GateAddress, TheStoredAddressElseTheStoredServersConfigurationPort) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> stored;
    std::string url;
  };
  // A stored configuration address is used whole, with no port or path added, and it wins even
  // when a server address is stored beside it. With nothing stored the local machine is asked.
  const Case cases[] = {
      {{}, "http://127.0.0.1:27016/config"},
      {{{"VRK_serverAddress", "10.1.2.3"}}, "http://10.1.2.3:27016/config"},
      {{{"VRK_serverAddress", "10.1.2.3"}, {"VRK_configUrl", "https://config.example/torvane"}},
       "https://config.example/torvane"},
  };
  for (const Case& c : cases) {
    engine::Prefs prefs;
    for (auto& [key, value] : c.stored) prefs.setString(key, value);
    EXPECT_EQ(frontend::configAddress(prefs), c.url);
  }
}

}  // namespace
