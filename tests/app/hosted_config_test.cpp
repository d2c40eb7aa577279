// The configuration that a game serves beside the room server it hosts for
// its own network, so that its version gate finds its own build live.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "app/hosted_server.h"
#include "engine/application.h"

namespace {

nlohmann::json configAt(int port) {
  httplib::Client client("127.0.0.1", port);
  auto answer = client.Get("/config");
  if (!answer || answer->status != 200) return nullptr;
  return nlohmann::json::parse(answer->body);
}

TEST(HostedConfig, NamesTheGamesOwnVersionLiveAndLeavesAHeldPortToItsHolder) {
  app::HostedServer first(nullptr, 1);
  ASSERT_TRUE(first.serveConfigIfFree(0));  // any free port: tests run side by side
  const int port = first.configPort();
  EXPECT_EQ(configAt(port), nlohmann::json({{"live_version", std::string(engine::appVersion())}}));

  app::HostedServer second(nullptr, 2);
  EXPECT_FALSE(second.serveConfigIfFree(port)) << "the first game serves it";
  EXPECT_EQ(configAt(port), nlohmann::json({{"live_version", std::string(engine::appVersion())}}));
}

}  // namespace
