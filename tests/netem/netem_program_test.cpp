// torvane-netem as a program: it says where it listens, carries datagrams
// both ways, and on SIGTERM reports what it did and exits 0.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include "common/child_process.h"
#include "common/free_port.h"
#include "netem/udp_socket.h"

namespace {

using netem_test::Datagram;
using netem_test::UdpSocket;
using test_support::Child;

// The port follows directly after this prefix. The same text serves to wait for the line and to
// find the port in it, so it has to match what the program prints.
constexpr const char* kListening = "netem: listening on 127.0.0.1:";

// The line must contain kListening. std::stoi stops at the first character that is no digit, so
// the " -> " and the server's address after the port are ignored.
uint16_t portOf(const std::string& line) {
  const size_t at = line.find(kListening) + std::string(kListening).size();
  return static_cast<uint16_t>(std::stoi(line.substr(at)));
}

TEST(NetemProgram, CarriesDatagramsAndReportsOnSigterm) {
  UdpSocket server, client;
  // Without --port the proxy takes any free one, which the test then reads from the output. No
  // loss is set in either direction, so the exact counts below hold on every run.
  Child netem({TORVANE_NETEM_BIN, "--server", "127.0.0.1:" + std::to_string(server.port()), "--net",
               "latency=20,up-loss=0", "--seed", "3"});
  const std::optional<std::string> line = netem.waitFor(kListening, 10);
  ASSERT_TRUE(line) << netem.transcript();
  const uint16_t port = portOf(*line);
  ASSERT_TRUE(client.sendTo(port, "ping"));
  const std::optional<Datagram> there = server.receive(5);
  ASSERT_TRUE(there);
  // The server answers the address it saw, which is the proxy's upstream socket and not the
  // client. That the client hears "pong" shows the proxy finding the way back.
  ASSERT_TRUE(server.sendTo(there->from, "pong"));
  const std::optional<Datagram> back = client.receive(5);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->bytes, "pong");
  // Both datagrams have arrived by now, so the final report has one in each direction.
  netem.signal(SIGTERM);
  EXPECT_EQ(netem.waitExit(10), 0) << netem.transcript();
  EXPECT_TRUE(netem.waitFor("netem: up: 1 received, 0 dropped, 0 overflowed, 1 delivered (4 bytes)", 0))
      << netem.transcript();
  EXPECT_TRUE(netem.waitFor("netem: down: 1 received", 0)) << netem.transcript();
}

// A server with shards on 127.0.0.2, the proxy on the same ports of
// 127.0.0.1: a client sent on to port + 1 finds the proxy's second route.
TEST(NetemProgram, OnTheServersOwnPortsItStandsInFrontOfEveryShard) {
  std::unique_ptr<UdpSocket> front, shard;
  uint16_t port = 0;
  for (int attempt = 0; attempt < 20 && !port; ++attempt) {
    const uint16_t p = test_support::freePort(SOCK_DGRAM);
    // 65535 has no port after it for the shard.
    if (p == 0 || p == 65535) continue;
    front = std::make_unique<UdpSocket>("127.0.0.2", p);
    shard = std::make_unique<UdpSocket>("127.0.0.2", static_cast<uint16_t>(p + 1));
    // These two only probe whether the proxy will find the same ports free on its own address.
    // They close at the end of each pass, before the proxy is started, while front and shard stay
    // bound for the test.
    const UdpSocket frontHere("127.0.0.1", p), shardHere("127.0.0.1", static_cast<uint16_t>(p + 1));
    if (front->bound() && shard->bound() && frontHere.bound() && shardHere.bound()) port = p;
  }
  ASSERT_NE(port, 0) << "no two free ports in a row";
  const std::string first = std::to_string(port), second = std::to_string(port + 1);
  Child netem({TORVANE_NETEM_BIN, "--server", "127.0.0.2:" + first, "--port", first, "--ports", "2"});
  // Lines are printed in the order of the routes, after all of them are open, so waiting for the
  // second covers the first.
  ASSERT_TRUE(netem.waitFor("netem: listening on 127.0.0.1:" + second + " -> 127.0.0.2:" + second, 10))
      << netem.transcript();
  UdpSocket client;
  ASSERT_TRUE(client.sendTo(static_cast<uint16_t>(port + 1), "moved"));
  const std::optional<Datagram> there = shard->receive(5);
  ASSERT_TRUE(there);
  EXPECT_EQ(there->bytes, "moved");
  // The program warns when its first port differs from the server's, and here they are equal.
  EXPECT_FALSE(netem.waitFor("warning", 0)) << netem.transcript();
}

TEST(NetemProgram, RefusesAServerOffThisMachineAndBadFlags) {
  // The address is outside the loopback range, so the program stops with 2 before it opens a
  // socket.
  Child netem({TORVANE_NETEM_BIN, "--server", "192.0.2.1:27015"});
  EXPECT_EQ(netem.waitExit(10), 2);
  EXPECT_TRUE(netem.waitFor("loopback", 0)) << netem.transcript();
  Child badNet({TORVANE_NETEM_BIN, "--server", "127.0.0.1:27015", "--net", "loss=2"});
  EXPECT_EQ(badNet.waitExit(10), 2);
  EXPECT_TRUE(badNet.waitFor("loss wants a fraction", 0)) << badNet.transcript();
  // Ports picked by the kernel need not be in a row, so more than one route calls for a fixed
  // first port.
  Child anyPorts({TORVANE_NETEM_BIN, "--server", "127.0.0.1:27015", "--port", "0", "--ports", "2"});
  EXPECT_EQ(anyPorts.waitExit(10), 2);
  EXPECT_TRUE(anyPorts.waitFor("fixed --port", 0)) << anyPorts.transcript();
}

}  // namespace
