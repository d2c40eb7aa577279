// The client's remote configuration against a real torvane-server: values
// fetched off the main thread and handed over in a frame, the last fresh ones
// kept beside the stored preferences for a session without a connection.
#include <gtest/gtest.h>

#include "common/config_server.h"
#include "engine/world.h"
#include "services/remote_config.h"

namespace {

using services::ConfigOrigin;
using services::RemoteConfig;
using test_support::ConfigServer;

constexpr double kFrame = 1.0 / 60.0;

// One session of the game: a world with its stored preferences in `folder`.
struct Session {
  engine::World world;
  // Refers to the system inside `world`, so `world` must stay declared before it: members are
  // initialised in that order.
  RemoteConfig& config;
  std::string url;
  std::vector<ConfigOrigin> completions;
  // Declared last and so destroyed first, while `completions` and `world`, which its callback and
  // source need, still exist. The callback holds `this`, so a session must stay where it was
  // built.
  engine::Subscription heard;

  Session(const std::filesystem::path& folder, std::string url)
      : config(world.system<RemoteConfig>()), url(std::move(url)) {
    // Sessions given the same folder share what is kept on disk, which is how a later one finds an
    // earlier one's answer.
    world.setPrefs(engine::Prefs(folder / "prefs.json"));
    heard = config.fetchCompleted.subscribe([this](ConfigOrigin o) { completions.push_back(o); });
  }
  // Fetches and steps the frame that hands the answer over.
  ConfigOrigin fetchNow() {
    config.fetch(url);
    EXPECT_TRUE(config.waitForAnswer(10));
    // Counted after the wait and just before the step, so the check below holds only if this one
    // frame delivers exactly one completion.
    size_t before = completions.size();
    world.step(kFrame);
    EXPECT_EQ(completions.size(), before + 1);
    // The expectation above does not stop the test, so an empty list has to be handled before
    // `back()` is called.
    return completions.empty() ? ConfigOrigin::Default : completions.back();
  }
};

TEST(RemoteConfig, TheAnswerArrivesInAFrameNotOnTheWorkerThread) {
  test_support::ScratchFolder dir;
  test_support::writeFileWhole(dir.file("cfg.json"), R"({"live_version": "1.4;", "message": "Hi"})");
  ConfigServer server(TORVANE_SERVER_BIN, dir.file("cfg.json"));
  ASSERT_TRUE(server.ready()) << server.process().transcript();
  Session s(dir.path(), server.url());
  s.config.fetch(s.url);
  ASSERT_TRUE(s.config.waitForAnswer(10));
  EXPECT_TRUE(s.completions.empty()) << "nothing is handed over between frames";
  EXPECT_EQ(s.config.getString("live_version"), "") << "values change only with the completion";
  s.world.step(kFrame);
  EXPECT_EQ(s.completions, std::vector<ConfigOrigin>{ConfigOrigin::Remote});
  EXPECT_EQ(s.config.getString("live_version"), "1.4;");
  EXPECT_EQ(s.config.getString("message"), "Hi");
  EXPECT_EQ(s.config.getString("title", "none"), "none");
}

TEST(RemoteConfig, AFailedFetchAnswersFromTheCopyOfAnEarlierSessionOrWithDefaults) {
  test_support::ScratchFolder dir;
  test_support::writeFileWhole(dir.file("cfg.json"), R"({"live_version": "1.4;"})");
  // Kept outside the block so that the later sessions ask the very address that answered the first
  // one.
  std::string url;
  {
    ConfigServer server(TORVANE_SERVER_BIN, dir.file("cfg.json"));
    ASSERT_TRUE(server.ready()) << server.process().transcript();
    url = server.url();
    Session first(dir.path(), url);
    EXPECT_EQ(first.fetchNow(), ConfigOrigin::Remote);
  }  // the server is gone
  // A new world holds none of the first session's values in memory, so "1.4;" can only come from
  // the folder.
  Session second(dir.path(), url);
  EXPECT_EQ(second.fetchNow(), ConfigOrigin::Cached);
  EXPECT_EQ(second.config.getString("live_version"), "1.4;");
  EXPECT_TRUE(second.world.log().contains(engine::LogLevel::Info, "remote config: fetch from " + url +
                                                                       " failed: no connection to the server"));

  // With the copy gone and the server still down, the third session has nothing left to fall back
  // on and reads empty values.
  std::filesystem::remove(dir.file(RemoteConfig::kCacheFileName));
  Session third(dir.path(), url);
  EXPECT_EQ(third.fetchNow(), ConfigOrigin::Default);
  EXPECT_EQ(third.config.getString("live_version"), "");
}

TEST(RemoteConfig, AnAnswerThatIsNoConfigurationCountsAsAFailedFetch) {
  test_support::ScratchFolder dir;
  ConfigServer server(TORVANE_SERVER_BIN, {});
  ASSERT_TRUE(server.ready()) << server.process().transcript();
  struct Case {
    std::string url, reason;
  };
  // The first address reaches the running server and fails on its 404; the other two fail on their
  // own form, one by its scheme, one by its missing host.
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(server.port()) + "/nothing", "the server answered 404"},
      {"ftp://127.0.0.1/config", "the address must start with http:// or https://"},
      {"http:///config", "the address names no host"},
  };
  for (const Case& c : cases) {
    // The cases share one folder, yet each ends in `Default` and not `Cached` because no fetch
    // here succeeds and leaves a copy. A case that succeeds would need a folder of its own.
    Session s(dir.path(), c.url);
    EXPECT_EQ(s.fetchNow(), ConfigOrigin::Default) << c.url;
    EXPECT_TRUE(s.world.log().contains(engine::LogLevel::Info, "remote config: fetch from " + c.url + " failed: " + c.reason))
        << c.url;
  }
}

}  // namespace
