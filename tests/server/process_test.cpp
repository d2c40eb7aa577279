// The real thing: torvane-server on a free loopback port, and two probe
// processes that meet in one room over UDP.
#include <gtest/gtest.h>

#include "common/child_process.h"

namespace {

using test_support::Child;

TEST(ServerProcess, TwoClientsMeetExchangeAndLeaveThenTheRoomIsRemoved) {
  Child server({TORVANE_SERVER_BIN, "--host", "127.0.0.1", "--port", "0", "--http-port", "0"});
  ASSERT_TRUE(server.started());
  const auto listening = server.waitFor("listening on 127.0.0.1:", 10);
  ASSERT_TRUE(listening) << server.transcript();
  const std::string port = listening->substr(listening->rfind(':') + 1);

  Child first({NET_PROBE_BIN, "--port", port, "--room", "probe-room", "--name", "first", "--create"});
  ASSERT_TRUE(server.waitFor("room probe-room created", 10)) << server.transcript();
  Child second({NET_PROBE_BIN, "--port", port, "--room", "probe-room", "--name", "second"});

  EXPECT_EQ(first.waitExit(15), 0) << first.transcript();
  EXPECT_EQ(second.waitExit(15), 0) << second.transcript();
  EXPECT_TRUE(first.waitFor("saw property greeting=200 from peer 2", 0)) << first.transcript();
  EXPECT_TRUE(first.waitFor("saw call Hello from peer 2 (second)", 0)) << first.transcript();
  EXPECT_TRUE(second.waitFor("saw property greeting=100 from peer 1", 0)) << second.transcript();
  EXPECT_TRUE(second.waitFor("saw call Hello from peer 1 (first)", 0)) << second.transcript();

  EXPECT_TRUE(server.waitFor("room probe-room removed", 10)) << server.transcript();
  server.signal(SIGTERM);
  EXPECT_EQ(server.waitExit(10), 0) << server.transcript();
  EXPECT_TRUE(server.waitFor("stopped", 0)) << server.transcript();
}

TEST(ServerProcess, HelpDescribesThePort) {
  Child help({TORVANE_SERVER_BIN, "--help"});
  ASSERT_TRUE(help.started());
  EXPECT_EQ(help.waitExit(10), 0);
  EXPECT_TRUE(help.waitFor("--port", 0)) << help.transcript();
}

}  // namespace
