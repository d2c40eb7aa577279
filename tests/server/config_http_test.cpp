// The room server's remote configuration over its HTTP port.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "common/config_server.h"
#include "engine/application.h"

namespace {

using test_support::ConfigServer;
using test_support::writeFileWhole;

// Any failure to get an answer, or a status other than 200, comes back as JSON null. Null equals
// none of the values the tests expect, so a failed request fails the comparison instead of passing
// as an empty configuration.
nlohmann::json get(const ConfigServer& server) {
  httplib::Client client("127.0.0.1", server.port());
  auto answer = client.Get("/config");
  if (!answer || answer->status != 200) return nullptr;
  return nlohmann::json::parse(answer->body);
}

TEST(ConfigHttp, ServesTheFileAndFollowsItsChangesButNeverABadOne) {
  test_support::ScratchFolder dir;
  const auto file = dir.file("cfg.json");
  writeFileWhole(file, R"({"live_version": "1.3;1.4;", "title": "Hello", "message": "Patch day"})");
  ConfigServer server(TORVANE_SERVER_BIN, file);
  ASSERT_TRUE(server.ready()) << server.process().transcript();
  EXPECT_EQ(get(server), nlohmann::json({{"live_version", "1.3;1.4;"}, {"title", "Hello"}, {"message", "Patch day"}}));

  // The text breaks off inside the object, as a half-written file would. The log line has to be
  // awaited before asking again: an earlier request could get the old values merely because the
  // server had not yet looked at the new file, and would prove nothing.
  writeFileWhole(file, R"({"live_version": "1.5;", "title": )");
  ASSERT_TRUE(server.process().waitFor("is not valid (not valid JSON); keeping the last good values", 5))
      << server.process().transcript();
  EXPECT_EQ(get(server)["live_version"], "1.3;1.4;") << "the last good values stay";

  writeFileWhole(file, R"({"live_version": "1.5;"})");
  ASSERT_TRUE(server.process().waitFor("changed, 1 values now served", 5)) << server.process().transcript();
  // The whole object is compared, so this also shows that a good file replaces the earlier values
  // rather than merging with them: title and message are gone.
  EXPECT_EQ(get(server), nlohmann::json({{"live_version", "1.5;"}}));
}

// Players on the server's own build may play: without a file it names its
// own version live. A file says for itself, a missing version list included.
TEST(ConfigHttp, WithoutAFileTheServersOwnVersionIsLive) {
  ConfigServer bare(TORVANE_SERVER_BIN, {});
  ASSERT_TRUE(bare.ready()) << bare.process().transcript();
  EXPECT_EQ(get(bare), nlohmann::json({{"live_version", std::string(engine::appVersion())}}));

  test_support::ScratchFolder dir;
  const auto file = dir.file("cfg.json");
  writeFileWhole(file, R"({"message": "Patch day"})");
  ConfigServer greeting(TORVANE_SERVER_BIN, file);
  ASSERT_TRUE(greeting.ready()) << greeting.process().transcript();
  EXPECT_EQ(get(greeting), nlohmann::json({{"message", "Patch day"}}));
}

TEST(ConfigHttp, AFileThatIsNoObjectOfTextValuesIsRefusedAtStart) {
  struct Case {
    const char* bytes;  // null: no file at all
    const char* reason;
  };
  const Case cases[] = {
      {"{\"title\": ", "not valid JSON"},
      {"[\"1.4\"]", "not a JSON object"},
      {"{\"live_version\": 14}", "the value of \"live_version\" is not text"},
      {nullptr, "cannot be read"},
  };
  for (const Case& c : cases) {
    test_support::ScratchFolder dir;
    const auto file = dir.file("cfg.json");
    // With null bytes the file is never made, so --config names a path that does not exist.
    if (c.bytes) writeFileWhole(file, c.bytes);
    test_support::Child server({TORVANE_SERVER_BIN, "--host", "127.0.0.1", "--port", "0", "--http-port", "0",
                                "--config", file.string()});
    // Waiting for the exit comes first, so the zero timeouts below need only look at what the
    // process has already printed.
    EXPECT_EQ(server.waitExit(10), 1) << c.reason;
    EXPECT_TRUE(server.waitFor("cfg.json is refused: " + std::string(c.reason), 0)) << server.transcript();
    EXPECT_FALSE(server.waitFor("listening on", 0)) << "refused before it serves anything";
  }
}

}  // namespace
