// The real thing: torvane-server on a free loopback port, and two probe
// processes that meet in one room over UDP.
#include <gtest/gtest.h>

#include "common/child_process.h"

namespace {

using test_support::Child;

// The processes are started in step, each one waiting for a line that the one before it printed.
// The probes' exit codes say whether each saw the other, and their output then shows what exactly
// they saw.
TEST(ServerProcess, TwoClientsMeetExchangeAndLeaveThenTheRoomIsRemoved) {
  Child server({TORVANE_SERVER_BIN, "--host", "127.0.0.1", "--port", "0", "--http-port", "0"});
  ASSERT_TRUE(server.started());
  const auto listening = server.waitFor("listening on 127.0.0.1:", 10);
  ASSERT_TRUE(listening) << server.transcript();
  const std::string port = listening->substr(listening->rfind(':') + 1);

  Child first({NET_PROBE_BIN, "--port", port, "--room", "probe-room", "--name", "first", "--create"});
  // Without this wait the second probe could ask before the room exists. It also settles the
  // numbering: the creator is peer 1 and the joiner peer 2.
  ASSERT_TRUE(server.waitFor("room probe-room created", 10)) << server.transcript();
  Child second({NET_PROBE_BIN, "--port", port, "--room", "probe-room", "--name", "second"});

  EXPECT_EQ(first.waitExit(15), 0) << first.transcript();
  EXPECT_EQ(second.waitExit(15), 0) << second.transcript();
  // A probe writes its peer number times 100, so the first sees 200 and the second 100. Both have
  // exited by now, so a wait of 0 seconds is enough.
  EXPECT_TRUE(first.waitFor("saw property greeting=200 from peer 2", 0)) << first.transcript();
  EXPECT_TRUE(first.waitFor("saw call Hello from peer 2 (second)", 0)) << first.transcript();
  EXPECT_TRUE(second.waitFor("saw property greeting=100 from peer 1", 0)) << second.transcript();
  EXPECT_TRUE(second.waitFor("saw call Hello from peer 1 (first)", 0)) << second.transcript();

  // Checked before the signal, so the removal comes from the peers leaving and not from the server
  // stopping.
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

namespace {

// What torvane-server says about an address or port it cannot serve on.
TEST(ServerProcess, NamesWhatIsWrongWithTheAddressOrPortItWasGiven) {
  // Keeps a UDP port busy for the last case below, so it has to live through the whole loop. Port
  // 0 lets the system pick one that is free.
  Child holder({TORVANE_SERVER_BIN, "--host", "127.0.0.1", "--port", "0", "--http-port", "-1", "--threads", "1"});
  const auto listening = holder.waitFor("listening on 127.0.0.1:", 10);
  ASSERT_TRUE(listening) << holder.transcript();
  const std::string taken = listening->substr(listening->rfind(':') + 1);

  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // Each row holds only the arguments that differ; the loop puts them after a common start that
  // turns HTTP off, so no refusal can come from an HTTP port.
  const Case cases[] = {
      {{"--port", "70000"}, "--port: Value 70000 not in range 0 to 65535"},
      {{"--host", "::1", "--port", "0"}, "cannot bind the IPv6 address ::1: this server listens on IPv4 only"},
      {{"--host", "no-such-host.invalid", "--port", "0"}, "not an address or a known host name: no-such-host.invalid"},
      {{"--host", "127.0.0.1", "--port", taken}, "the port is in use"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args = {TORVANE_SERVER_BIN, "--http-port", "-1", "--threads", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Child server(args);
    // A server still running after 10 seconds has no exit code; value_or turns that into 0, which
    // fails the check just as a normal exit would.
    EXPECT_NE(server.waitExit(10).value_or(0), 0);
    EXPECT_TRUE(server.waitFor(c.says, 0)) << server.transcript();
  }

  // The counterpart to the unknown host above: a name that does resolve is accepted, and the log
  // shows it as it was given.
  Child named({TORVANE_SERVER_BIN, "--host", "localhost", "--port", "0", "--http-port", "-1", "--threads", "1"});
  EXPECT_TRUE(named.waitFor("listening on localhost:", 10)) << named.transcript();
  EXPECT_TRUE(named.waitFor("serving with 1 shard as", 10)) << named.transcript();
  named.signal(SIGTERM);
  EXPECT_EQ(named.waitExit(10), 0) << named.transcript();
}

// Flags that parse one by one but cannot hold together are refused at start,
// saying why; an HTTP port in use is named as such, as a UDP one is.
TEST(ServerProcess, RefusesFlagsThatCannotHoldTogetherAndSaysWhyAPortIsTaken) {
  // With no metrics host given, /health and /metrics share one address and one log line, and the
  // port in that line is the one the last case asks for again.
  Child holder({TORVANE_SERVER_BIN, "--host", "127.0.0.1", "--port", "0", "--http-port", "0", "--metrics-port", "0",
                "--threads", "1"});
  const auto http = holder.waitFor("http: /health and /metrics on 127.0.0.1:", 10);
  ASSERT_TRUE(http) << holder.transcript();
  const std::string taken = http->substr(http->rfind(':') + 1);

  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // Each shard takes a port of its own, counting up from the first: two shards from 65535 would
  // need 65536, which does not exist, although 65535 alone is a valid value.
  const Case cases[] = {
      {{"--port", "65535", "--threads", "2", "--http-port", "-1"}, "2 shards listen on ports 65535 to 65536, past 65535"},
      {{"--config", "cfg.json", "--http-port", "-1", "--port", "0"}, "--http-port -1 turns off"},
      {{"--host", "127.0.0.1", "--port", "0", "--threads", "1", "--http-port", taken, "--metrics-port", "0"},
       "http: cannot listen on 127.0.0.1:" + taken + ": the port is in use"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args = {TORVANE_SERVER_BIN};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Child server(args);
    EXPECT_NE(server.waitExit(10).value_or(0), 0);
    EXPECT_TRUE(server.waitFor(c.says, 0)) << server.transcript();
    // The refusal has to come before the server reports that it is serving, not after a short
    // spell of it.
    EXPECT_FALSE(server.waitFor("serving with", 0)) << server.transcript();
  }
}

// TORVANE_VERSION is joined to the text at compile time, so it must be a string literal, and test
// and server must be built with the same value.
TEST(ServerProcess, VersionNamesTheBuildsVersion) {
  Child version({TORVANE_SERVER_BIN, "--version"});
  ASSERT_TRUE(version.started());
  EXPECT_EQ(version.waitExit(10), 0);
  EXPECT_TRUE(version.waitFor("torvane-server " TORVANE_VERSION, 0)) << version.transcript();
}

}  // namespace
