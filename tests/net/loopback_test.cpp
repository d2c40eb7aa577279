// The loopback transport as a simulated phone network: latency, jitter and
// loss per direction, seeded, with each channel's promise kept.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "engine/time.h"
#include "net/loopback.h"
#include "net/retransmission.h"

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

// ---- ordering domains, ENet's retransmission waits and their bound ----

namespace {

// A hop of 100 ms each way and nothing else: after the warm-up every wait is
// known. The senders' estimates then read 200 ms with no variance, so the
// first wait is 200 ms and the cap max(2 x 200, 200) = 400 ms.
constexpr double kHop = 0.1;
constexpr double kFirstWait = 0.2;
constexpr double kCap = 0.4;

Channel domain(net::Domain d) { return Channel::reliable(d); }

// One client on a 100 ms network whose estimates have settled: a few dozen
// packets went both ways before the test begins.
struct Settled : OneClient {
  Settled() : OneClient(conditions({kHop, 0, 0}, {kHop, 0, 0})) {
    exchange(60, Channel::Reliable, 1);
    back.clear();
    server.arrivals.clear();
  }
  net::ConnectionId conn() const { return 1; }
  const EchoServer::Arrival* arrival(uint32_t number) const {
    for (const auto& a : server.arrivals)
      if (a.number == number) return &a;
    return nullptr;
  }
  std::vector<uint32_t> arrivalOrder() const {
    std::vector<uint32_t> order;
    for (const auto& a : server.arrivals) order.push_back(a.number);
    return order;
  }
  void drain(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) step();
  }
};

}  // namespace

TEST(OrderingDomains, ALostReliablePacketHoldsBackOnlyWhatFollowsItInItsDomain) {
  Settled c;
  c.network.loseNext(c.conn(), true, domain(1));
  const double sentAt = c.network.now();
  c.client->send(domain(1), numbered(100));  // lost once
  c.client->send(domain(2), numbered(200));
  c.client->send(domain(1), numbered(101));  // waits for 100
  c.client->send(Channel::Reliable, numbered(300));  // the room domain does not
  c.drain(2);
  EXPECT_EQ(c.arrivalOrder(), (std::vector<uint32_t>{200, 300, 100, 101}));
  EXPECT_NEAR(c.arrival(200)->at - sentAt, kHop, kFrame);
  EXPECT_NEAR(c.arrival(300)->at - sentAt, kHop, kFrame);
  EXPECT_NEAR(c.arrival(100)->at - sentAt, kFirstWait + kHop, kFrame);
  EXPECT_NEAR(c.arrival(101)->at - sentAt, kFirstWait + kHop, kFrame) << "in its domain's order, at once after";
}

// ENet's waits, first the round-trip estimate plus four variances, doubling
// with each loss of the same packet, held to the cap (RetransmissionPolicy).
TEST(OrderingDomains, AReliablePacketLostAgainAndAgainWaitsAsEnetWaitsHeldToTheCap) {
  struct Row {
    int losses;
    double arrivesAfter;  // seconds from the send
  };
  const Row rows[] = {
      {0, kHop},
      {1, kHop + kFirstWait},
      {2, kHop + kFirstWait + kCap},          // ENet alone: 0.1 + 0.2 + 0.4
      {3, kHop + kFirstWait + 2 * kCap},      // ENet alone: 0.1 + 0.2 + 0.4 + 0.8 = 1.5
      {5, kHop + kFirstWait + 4 * kCap},      // ENet alone: 6.3
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.losses << " losses");
    Settled c;
    c.network.loseNext(c.conn(), true, domain(3), r.losses);
    const double sentAt = c.network.now();
    c.client->send(domain(3), numbered(7));
    c.drain(4);
    ASSERT_NE(c.arrival(7), nullptr);
    EXPECT_NEAR(c.arrival(7)->at - sentAt, r.arrivesAfter, kFrame);
  }
}

TEST(OrderingDomains, TheCapFollowsTheRoundTripAndNeverCutsEnetsFirstWait) {
  using P = net::RetransmissionPolicy;
  struct Row {
    uint32_t roundTripMs, varianceMs, firstMs, capMs;
  };
  const Row rows[] = {
      {2, 1, 6, 200},          // a LAN: the floor
      {200, 0, 200, 400},      // 100 ms a hop: twice the round trip
      {500, 25, 600, 1000},    // 250 ms a hop: the ceiling
      {1000, 50, 1200, 1200},  // 500 ms a hop: ENet's first wait is already longer
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "round trip " << r.roundTripMs << " ms, variance " << r.varianceMs);
    EXPECT_EQ(P::firstWaitMs(r.roundTripMs, r.varianceMs), r.firstMs);
    EXPECT_EQ(P::capMs(r.roundTripMs, r.varianceMs), r.capMs);
  }
  EXPECT_EQ(P::waitMs(240, 440, 0), 240u);
  EXPECT_EQ(P::waitMs(240, 440, 1), 440u);
  EXPECT_EQ(P::waitMs(240, 440, 20), 440u);
}

namespace {

// A server that sends what a test scripts, fences among it.
struct ScriptedServer : EchoServer {
  std::vector<net::Outgoing> script;
  void takeOutgoing(std::vector<net::Outgoing>& out) override {
    out.insert(out.end(), script.begin(), script.end());
    script.clear();
    replies.clear();
  }
};

}  // namespace

TEST(OrderingDomains, AFenceHoldsLaterPacketsOfItsDomainsUntilTheEarlierOnesOfOthersArrive) {
  ScriptedServer server;
  net::LoopbackNetwork network(server, conditions({kHop, 0, 0}, {kHop, 0, 0}));
  auto client = network.makeClient();
  client->open();
  for (int i = 0; i < 30; ++i) network.step(kFrame);
  std::vector<std::pair<uint32_t, double>> seen;
  auto step = [&] {
    network.step(kFrame);
    net::TransportEvent e;
    while (client->poll(e))
      if (e.kind == net::TransportEvent::Kind::Received) seen.push_back({numberOf(e), network.now()});
  };
  const net::ConnectionId conn = 1;
  network.loseNext(conn, false, Channel::Reliable, 2);
  const double sentAt = network.now();
  server.script = {{conn, Channel::Reliable, numbered(1)},  // the room's news, lost twice
                   {conn, Channel::Reliable, nullptr, false, false, net::domainBit(0), net::domainBit(4)},
                   {conn, domain(4), numbered(2)},   // must come after 1
                   {conn, domain(5), numbered(3)}};  // need not
  for (int i = 0; i < 180; ++i) step();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].first, 3u);
  EXPECT_NEAR(seen[0].second - sentAt, kHop + kFrame, kFrame);
  EXPECT_EQ(seen[1].first, 1u);
  EXPECT_EQ(seen[2].first, 2u);
  EXPECT_NEAR(seen[2].second, seen[1].second, 1e-9) << "held at the receiving end, so no round trip is added";
  EXPECT_GT(seen[1].second - sentAt, kHop + 0.5) << "two retransmissions";
}

// The phone network at its worst in the table: 500 ms a hop, 100 ms of
// jitter, 15 % loss each way, a reliable packet on one of three domains
// every 100 ms each way for two minutes. Every packet arrives within
//   hop + jitter + kMostLossesInARow x cap,
// its own losses each costing at most the cap, and waiting for earlier
// packets of its domain costing no more than theirs. Here the estimate reads
// about 1.1 s with 25 ms of variance: ENet's first wait, 1.2 s, is the cap.
// The bound allows six losses in a row of one packet (seven, at 15 % a send,
// come once in 590 000 packets; this seed's worst is three: 4.2 s). ENet's
// own doubling would have waited 1.2 x 63 = 76 s after six.
TEST(OrderingDomains, AtFiveHundredMsAHopAndFifteenPercentLossEveryReliablePacketArrivesWithinTheBound) {
  struct Bound {
    double hop = 0.5, jitter = 0.1, loss = 0.15;
    int mostLossesInARow = 6;
    double cap = 1.25;  // seconds, with room for the estimate's own jitter
    double oneWay() const { return hop + jitter + mostLossesInARow * cap; }
  } bound;
  const net::LinkConditions phone{bound.hop, bound.jitter, bound.loss};
  OneClient c(conditions(phone, phone, 11));
  ASSERT_TRUE(c.connected());
  c.exchange(50, Channel::Reliable, 10, 6);  // the estimates settle
  c.back.clear();
  c.server.arrivals.clear();

  const int count = 1200;
  std::vector<double> sentAt;
  for (int i = 0; i < count; ++i) {
    sentAt.push_back(c.network.now());
    c.client->send(domain(static_cast<net::Domain>(1 + i % 3)), numbered(static_cast<uint32_t>(i)));
    for (int f = 0; f < 6; ++f) c.step();
  }
  for (int i = 0; i < static_cast<int>(30 / kFrame); ++i) c.step();

  ASSERT_EQ(c.server.arrivals.size(), static_cast<size_t>(count)) << "none lost";
  ASSERT_EQ(c.back.size(), static_cast<size_t>(count)) << "none lost on the way back either";
  std::map<net::Domain, uint32_t> lastInDomain;
  double slowestUp = 0, slowestRoundTrip = 0;
  for (const auto& a : c.server.arrivals) {
    const net::Domain d = a.channel.domain;
    if (lastInDomain.count(d)) EXPECT_GT(a.number, lastInDomain[d]) << "each domain keeps its order";
    lastInDomain[d] = a.number;
    slowestUp = std::max(slowestUp, a.at - sentAt[a.number]);
  }
  for (const auto& b : c.back) slowestRoundTrip = std::max(slowestRoundTrip, b.at - sentAt[b.number]);
  EXPECT_LE(slowestUp, bound.oneWay() + kFrame);
  EXPECT_LE(slowestRoundTrip, 2 * bound.oneWay() + 2 * kFrame);
  EXPECT_GT(slowestUp, bound.hop + bound.jitter + bound.cap) << "some packets were lost more than once";
}
