// The loopback transport as a simulated phone network: latency, jitter and
// loss per direction, seeded, with each channel's promise kept.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/time.h"
#include "net/loopback.h"

namespace {

using net::Channel;

// A server that notes what arrives and sends every packet straight back.
struct EchoServer : net::PacketServer {
  struct Arrival {
    net::ConnectionId conn;
    Channel channel;
    uint32_t number;
    double at;
  };
  std::vector<Arrival> arrivals;
  std::vector<net::Outgoing> replies;
  double now = 0;

  void connected(net::ConnectionId, const std::string&) override {}
  void disconnected(net::ConnectionId) override {}
  void tick(double t) override { now = t; }
  void received(net::ConnectionId conn, Channel channel, std::span<const uint8_t> bytes) override {
    uint32_t n = 0;
    std::memcpy(&n, bytes.data(), sizeof n);
    arrivals.push_back({conn, channel, n, now});
    replies.push_back({conn, channel, net::makePacket(net::Bytes(bytes.begin(), bytes.end())), false});
  }
  void takeOutgoing(std::vector<net::Outgoing>& out) override {
    out.insert(out.end(), replies.begin(), replies.end());
    replies.clear();
  }
};

net::Packet numbered(uint32_t n) {
  net::Bytes b(sizeof n);
  std::memcpy(b.data(), &n, sizeof n);
  return net::makePacket(std::move(b));
}

uint32_t numberOf(const net::TransportEvent& e) {
  uint32_t n = 0;
  std::memcpy(&n, e.packet->data(), sizeof n);
  return n;
}

constexpr double kFrame = engine::Time::kFixedFrame;

// One client on a network; sends one packet per frame and keeps what comes back.
struct OneClient {
  EchoServer server;
  net::LoopbackNetwork network;
  std::unique_ptr<net::ClientTransport> client;
  struct Back {
    uint32_t number;
    Channel channel;
    double at;
  };
  std::vector<Back> back;

  explicit OneClient(net::LoopbackOptions options) : network(server, options), client(network.makeClient()) {
    client->open();
    for (int i = 0; i < 600 && !connected(); ++i) step();
  }
  bool connected_ = false;
  bool connected() const { return connected_; }
  void step() {
    network.step(kFrame);
    net::TransportEvent e;
    while (client->poll(e)) {
      if (e.kind == net::TransportEvent::Kind::Connected) connected_ = true;
      if (e.kind == net::TransportEvent::Kind::Received) back.push_back({numberOf(e), e.channel, network.now()});
    }
  }
  // Sends `count` packets, one every `every` frames, then waits `drain` seconds for the rest.
  void exchange(int count, Channel channel, double drain = 10, int every = 1) {
    for (int i = 0; i < count; ++i) {
      client->send(channel, numbered(static_cast<uint32_t>(i)));
      for (int f = 0; f < every; ++f) step();
    }
    for (int i = 0; i < static_cast<int>(drain / kFrame); ++i) step();
  }
};

net::LoopbackOptions conditions(net::LinkConditions up, net::LinkConditions down, uint64_t seed = 7) {
  net::LoopbackOptions o;
  o.link = {up, down};
  o.seed = seed;
  return o;
}

}  // namespace

TEST(SimulatedNetwork, EachDirectionHasItsOwnLatency) {
  OneClient c(conditions({0.1, 0, 0}, {0.25, 0, 0}));
  ASSERT_TRUE(c.connected());
  const double sentAt = c.network.now();
  c.client->send(Channel::Reliable, numbered(1));
  for (int i = 0; i < 60; ++i) c.step();
  ASSERT_EQ(c.server.arrivals.size(), 1u);
  ASSERT_EQ(c.back.size(), 1u);
  EXPECT_NEAR(c.server.arrivals[0].at - sentAt, 0.1, kFrame);
  EXPECT_NEAR(c.back[0].at - sentAt, 0.35, kFrame);
}

// Loss on the reliable channel costs time, never a packet nor the order; on
// the unreliable channel it costs packets, and late ones are dropped rather
// than delivered behind newer ones.
TEST(SimulatedNetwork, EachChannelKeepsItsPromiseThroughJitterAndLoss) {
  struct Case {
    double latency, jitter, loss;
  };
  const Case cases[] = {{0, 0, 0}, {0.1, 0.05, 0.05}, {0.25, 0.05, 0.15}, {0.5, 0.1, 0.3}};
  for (const Case& k : cases) {
    const net::LinkConditions link{k.latency, k.jitter, k.loss};
    SCOPED_TRACE(testing::Message() << "latency " << k.latency << " jitter " << k.jitter << " loss " << k.loss);
    // Ten a second each way, about what a peer's calls and writes come to.
    const int sent = 600;
    const int every = 6;

    OneClient reliable(conditions(link, link));
    reliable.exchange(sent, Channel::Reliable, 30, every);
    ASSERT_EQ(reliable.back.size(), static_cast<size_t>(sent)) << "none lost";
    double slowest = 0;
    for (int i = 0; i < sent; ++i) {
      ASSERT_EQ(reliable.back[static_cast<size_t>(i)].number, static_cast<uint32_t>(i)) << "in order";
      slowest = std::max(slowest, reliable.back[static_cast<size_t>(i)].at - i * every * kFrame);
    }
    if (k.loss > 0) {
      EXPECT_GT(slowest, 2 * (k.latency + k.jitter)) << "a lost send came late, and what followed waited";
    }

    // At the rate of a state stream: jitter alone never puts one behind the next.
    OneClient unreliable(conditions(link, link));
    unreliable.exchange(sent, Channel::Unreliable, 2, every);
    const double arrived = static_cast<double>(unreliable.back.size()) / sent;
    const double survives = (1 - k.loss) * (1 - k.loss);  // there and back
    EXPECT_NEAR(arrived, survives, 0.05);
    for (size_t i = 1; i < unreliable.back.size(); ++i)
      ASSERT_GT(unreliable.back[i].number, unreliable.back[i - 1].number) << "never out of order";
  }
}

TEST(SimulatedNetwork, TheSameSeedGivesTheSameRun) {
  auto runWith = [](uint64_t seed) {
    const net::LinkConditions phone{0.25, 0.05, 0.15};
    OneClient c(conditions(phone, phone, seed));
    c.exchange(300, Channel::Unreliable, 2);
    c.exchange(300, Channel::Reliable, 5);
    std::vector<std::pair<uint32_t, double>> seen;
    for (const auto& b : c.back) seen.emplace_back(b.number, b.at);
    return seen;
  };
  EXPECT_EQ(runWith(3), runWith(3));
  EXPECT_NE(runWith(3), runWith(4));
}

TEST(SimulatedNetwork, OneConnectionMayHaveItsOwnConditions) {
  EchoServer server;
  net::LoopbackNetwork network(server, conditions({0.05, 0, 0}, {0.05, 0, 0}));
  auto plain = network.makeClient();
  auto lossy = network.makeClient();
  network.setLink(network.lastConnectionId(), net::LinkPair::both({0.3, 0, 0.5}));
  plain->open();
  lossy->open();
  for (int i = 0; i < 120; ++i) network.step(kFrame);
  for (uint32_t n = 0; n < 600; ++n) {
    plain->send(Channel::Unreliable, numbered(n));
    lossy->send(Channel::Unreliable, numbered(n));
    network.step(kFrame);
  }
  for (int i = 0; i < 60; ++i) network.step(kFrame);
  size_t fromPlain = 0, fromLossy = 0;
  for (const auto& a : server.arrivals) (a.conn == 1 ? fromPlain : fromLossy) += 1;
  EXPECT_EQ(fromPlain, 600u);
  EXPECT_NEAR(static_cast<double>(fromLossy), 300.0, 45.0);
}
