// The lossy link between two UDP sockets on this machine: a client on one
// side of the proxy, a server on the other.
#include "netem/udp_proxy/udp_proxy.h"

#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "netem/udp_socket.h"

namespace {

using namespace std::chrono_literals;
using netem::Link;
using netem::LinkDirection;
using netem::UdpProxy;
using netem_test::Clock;
using netem_test::Datagram;
using netem_test::UdpSocket;

// An upper limit, not a fixed pause: waitUntil returns as soon as its condition holds, so a
// passing test seldom spends this long.
constexpr double kWaitSeconds = 5;
constexpr size_t kBatch = 25;  // sent at once: far below what the kernel's socket buffers hold

// Overwrites routes, link and seed in `options`, so a caller can set just the other fields there,
// such as idleTimeout or maxClients. Listening port 0 lets the kernel choose, and tests read the
// result from port(). A failed start is recorded as a test failure, but the proxy is still
// returned.
std::unique_ptr<UdpProxy> proxyTo(const UdpSocket& server, const Link& link, uint64_t seed = 1,
                                  netem::ProxyOptions options = {}) {
  options.routes = {netem::Route{0, "127.0.0.1", server.port()}};
  options.link = link;
  options.seed = seed;
  auto proxy = std::make_unique<UdpProxy>(options);
  std::string error;
  EXPECT_TRUE(proxy->start(error)) << error;
  return proxy;
}

// Polls until `done` holds or `seconds` pass.
template <class Done>
bool waitUntil(double seconds, Done done) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done() && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
  // Asked afresh after the loop, so a condition that came true during the last sleep still counts.
  // `done` can therefore run twice in a row and must not have side effects.
  return done();
}

// What one exchange of numbered datagrams got through: the numbers the server
// heard and, when it answers each, the numbers the client heard back.
struct Carried {
  // Both in order of arrival; atClient stays empty when carry is called with `answer` false.
  std::vector<int> atServer, atClient;
};

// Sends 0..n-1 from the client in small batches, each batch taken in by the
// proxy before the next is sent, so that no socket buffer overflows and every
// datagram not heard was dropped by the proxy's draw.
Carried carry(const UdpProxy& proxy, const UdpSocket& client, const UdpSocket& server, int n, bool answer) {
  Carried got;
  // `until` is a total for the whole run, not for one batch, to match the proxy's running
  // counters: with 45 numbers already in `into` and `until` at 68, it reads 23 more. A time-out
  // ends it early and leaves `into` short, which the callers' comparisons then show. With an
  // answerer, the same number goes back to the address it came from, which is the proxy's upstream
  // socket.
  auto take = [](const UdpSocket& at, std::vector<int>& into, uint64_t until, const UdpSocket* answerer) {
    while (into.size() < until) {
      const std::optional<Datagram> d = at.receive(kWaitSeconds);
      if (!d) return;
      into.push_back(std::stoi(d->bytes));
      if (answerer) answerer->sendTo(d->from, d->bytes);
    }
  };
  for (int first = 0; first < n; first += kBatch) {
    const int last = std::min(n, first + static_cast<int>(kBatch));
    for (int i = first; i < last; ++i) client.sendTo(proxy.port(), std::to_string(i));
    // The counters run from the proxy's start, so this needs a proxy that has carried nothing
    // before. After the second batch `last` is 50, and 45 delivered plus 5 dropped settles it. A
    // datagram counted as overflowed or failed would keep the sum short, and the wait would run to
    // its limit.
    waitUntil(kWaitSeconds, [&] {
      const netem::DirectionCounts up = proxy.counts().up;
      return up.received == static_cast<uint64_t>(last) && up.delivered + up.dropped == up.received;
    });
    // Read after the counters have settled, so take asks for just the datagrams handed over and
    // does not sit out a time-out for a dropped one.
    take(server, got.atServer, proxy.counts().up.delivered, answer ? &server : nullptr);
    if (!answer) continue;
    // The server answered each number it heard once, so the proxy should take in exactly
    // atServer.size() answers, not n.
    waitUntil(kWaitSeconds, [&] {
      const netem::DirectionCounts down = proxy.counts().down;
      return down.received == got.atServer.size() && down.delivered + down.dropped == down.received;
    });
    take(client, got.atClient, proxy.counts().down.delivered, nullptr);
  }
  return got;
}

// Whether `lost` of `n` is within `sds` standard deviations of a binomial with chance `p`.
::testing::AssertionResult withinBinomial(size_t lost, size_t n, double p, double sds = 4.5) {
  // For 3000 datagrams at 0.10 the mean is 300 and the deviation sqrt(270), about 16.4; 4.5 of
  // those are about 74, so 227 to 373 losses pass.
  const double mean = static_cast<double>(n) * p;
  const double sd = std::sqrt(static_cast<double>(n) * p * (1 - p));
  if (std::abs(static_cast<double>(lost) - mean) <= sds * sd) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << lost << " of " << n << " lost, expected " << mean << " +- " << sds * sd;
}

// Counts the CPU time of all threads of the process, so the proxy's own thread is included; time
// spent asleep adds nothing.
double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// An IPv4 address of this machine that is not a loopback one, if it has one.
std::optional<sockaddr_in> otherLocalAddress() {
  ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) return std::nullopt;
  std::optional<sockaddr_in> found;
  for (ifaddrs* i = all; i && !found; i = i->ifa_next) {
    // ifa_addr may be null for an interface without an address, so it is tested before the family
    // is read.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
    // Copied out, because the list that ifa_addr points into is released by freeifaddrs below.
    const sockaddr_in a = *reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    if (!netem_test::onLoopback(a)) found = a;
  }
  freeifaddrs(all);
  return found;
}

TEST(UdpProxy, ForwardsBothWaysWithOneUpstreamSocketPerClient) {
  UdpSocket server, first, second;
  auto proxy = proxyTo(server, {});
  ASSERT_NE(proxy->port(), 0);
  ASSERT_TRUE(first.sendTo(proxy->port(), "from first"));
  const std::optional<Datagram> a = server.receive(kWaitSeconds);
  ASSERT_TRUE(a);
  // Sent after the server has heard the first client, which fixes the order of first arrival:
  // clients[0] below is `first` and clients[1] is `second`.
  ASSERT_TRUE(second.sendTo(proxy->port(), "from second"));
  const std::optional<Datagram> b = server.receive(kWaitSeconds);
  ASSERT_TRUE(b);
  EXPECT_EQ(a->bytes, "from first");
  EXPECT_EQ(b->bytes, "from second");
  // Two peers for the server, neither of them the clients' own addresses.
  EXPECT_FALSE(netem_test::sameAddress(a->from, b->from));
  EXPECT_FALSE(netem_test::sameAddress(a->from, first.address()));
  EXPECT_FALSE(netem_test::sameAddress(b->from, second.address()));

  // Each answer goes back to its own client, from the port it sent to.
  ASSERT_TRUE(server.sendTo(b->from, "to second"));
  // Answered in the opposite order to the arrivals, so a proxy that matched answers to clients by
  // turn instead of by upstream socket would fail here.
  ASSERT_TRUE(server.sendTo(a->from, "to first"));
  const std::optional<Datagram> toFirst = first.receive(kWaitSeconds), toSecond = second.receive(kWaitSeconds);
  ASSERT_TRUE(toFirst && toSecond);
  EXPECT_EQ(toFirst->bytes, "to first");
  EXPECT_EQ(toSecond->bytes, "to second");
  EXPECT_EQ(ntohs(toFirst->from.sin_port), proxy->port());
  EXPECT_EQ(ntohs(toSecond->from.sin_port), proxy->port());

  // The proxy counts a delivery just after handing it over.
  EXPECT_TRUE(waitUntil(kWaitSeconds, [&] { return proxy->counts().down.delivered == 2; }));
  const std::vector<netem::ClientInfo> clients = proxy->clients();
  ASSERT_EQ(clients.size(), 2u);
  EXPECT_TRUE(netem_test::sameAddress(clients[0].client, first.address()));
  EXPECT_TRUE(netem_test::sameAddress(clients[0].upstream, a->from));
  EXPECT_EQ(clients[1].up.delivered, 1u);
  EXPECT_EQ(clients[1].down.delivered, 1u);
  EXPECT_EQ(proxy->counts().clients, 2u);
}

TEST(UdpProxy, EachDirectionTakesAtLeastItsLatency) {
  UdpSocket server, client;
  LinkDirection up, down;
  up.latency = 40ms;
  down.latency = 25ms;
  auto proxy = proxyTo(server, {up, down});
  double upSum = 0, downSum = 0;
  constexpr int kPings = 20;
  for (int i = 0; i < kPings; ++i) {
    // Stamped before the send, so the measured time includes the sending itself and can't fall
    // below the latency on that account. `answered` is taken the same way for the reply.
    const auto sent = Clock::now();
    ASSERT_TRUE(client.sendTo(proxy->port(), "ping"));
    const std::optional<Datagram> there = server.receive(kWaitSeconds);
    ASSERT_TRUE(there);
    const auto answered = Clock::now();
    ASSERT_TRUE(server.sendTo(there->from, "pong"));
    const std::optional<Datagram> back = client.receive(kWaitSeconds);
    ASSERT_TRUE(back);
    const double upTook = std::chrono::duration<double>(there->at - sent).count();
    const double downTook = std::chrono::duration<double>(back->at - answered).count();
    EXPECT_GE(upTook, 0.040);
    EXPECT_GE(downTook, 0.025);
    // Loose: a busy test machine may wake the proxy late, never early.
    EXPECT_LT(upTook, 0.040 + 0.5);
    EXPECT_LT(downTook, 0.025 + 0.5);
    upSum += upTook;
    downSum += downTook;
  }
  std::cout << "mean up " << 1000 * upSum / kPings << " ms (set 40), down " << 1000 * downSum / kPings
            << " ms (set 25)\n";
}

TEST(UdpProxy, JitterDelaysDatagramsDifferentlyWithoutReorderingThem) {
  UdpSocket server, client;
  LinkDirection d;
  d.latency = 2ms;
  d.jitter = 30ms;
  auto proxy = proxyTo(server, Link::both(d));
  constexpr int kCount = 300;
  std::vector<Clock::time_point> sentAt;
  std::vector<Datagram> got;
  // kCount has to be a multiple of kBatch, because the inner loop does not clamp its end as carry
  // does: 300 is 12 batches of 25. The numbers sent then match the indexes of sentAt.
  for (int first = 0; first < kCount; first += kBatch) {
    for (int i = first; i < first + static_cast<int>(kBatch); ++i) {
      sentAt.push_back(Clock::now());
      client.sendTo(proxy->port(), std::to_string(i));
    }
    // Takes in what has arrived between batches, so the server's socket buffer does not have to
    // hold the whole run.
    std::this_thread::sleep_for(2ms);
    while (std::optional<Datagram> g = server.receive(0)) got.push_back(*g);
  }
  // Collects the stragglers still held back by jitter. A time-out breaks off, so a lost datagram
  // fails the count below instead of hanging the test.
  while (got.size() < kCount)
    if (std::optional<Datagram> g = server.receive(kWaitSeconds)) got.push_back(*g);
    else break;
  // Must be an ASSERT: the loop below indexes `got` up to kCount.
  ASSERT_EQ(got.size(), static_cast<size_t>(kCount));
  double least = 1e9, most = 0;
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(std::stoi(got[i].bytes), i) << "in the order sent";
    const double took = std::chrono::duration<double>(got[i].at - sentAt[i]).count();
    EXPECT_GE(took, 0.002);
    least = std::min(least, took);
    most = std::max(most, took);
  }
  // Keeping the order makes delays within a batch a running maximum: draws of 5, 20 and 8 ms for
  // datagrams arriving together give 7, 22 and 22 ms with the 2 ms latency. The spread between
  // least and most still shows the draws; a constant delay would leave little but scheduling
  // noise.
  EXPECT_GT(most - least, 0.010) << "the jitter is drawn per datagram";
}

TEST(UdpProxy, LossPerDirectionStaysWithinABinomialBound) {
  UdpSocket server, client;
  LinkDirection up, down;
  up.loss = 0.10;
  down.loss = 0.30;
  auto proxy = proxyTo(server, {up, down}, 42);
  constexpr int kCount = 3000;
  const Carried got = carry(*proxy, client, server, kCount, true);
  const netem::ProxyCounts c = proxy->counts();
  // Only the proxy's draw lost anything: what it handed over arrived.
  EXPECT_EQ(c.up.received, static_cast<uint64_t>(kCount));
  EXPECT_EQ(got.atServer.size(), c.up.delivered);
  EXPECT_EQ(c.up.received - c.up.dropped, c.up.delivered);
  EXPECT_EQ(c.down.received, got.atServer.size());
  EXPECT_EQ(got.atClient.size(), c.down.delivered);
  EXPECT_EQ(c.up.overflowed + c.up.failed + c.down.overflowed + c.down.failed, 0u);
  EXPECT_TRUE(withinBinomial(c.up.dropped, kCount, 0.10));
  // The trials here are the answers the server sent, about 2700 after the loss on the way up, not
  // kCount.
  EXPECT_TRUE(withinBinomial(c.down.dropped, got.atServer.size(), 0.30));
  std::cout << "lost up " << c.up.dropped << " of " << kCount << ", down " << c.down.dropped << " of "
            << got.atServer.size() << "\n";
}

TEST(UdpProxy, TheSameSeedDropsTheSameDatagrams) {
  LinkDirection lossy;
  lossy.loss = 0.2;
  auto run = [&](uint64_t seed) {
    // New sockets for each run, so the client's port will usually differ between runs; the drops
    // must not depend on it.
    UdpSocket server, client;
    auto proxy = proxyTo(server, Link::both(lossy), seed);
    return carry(*proxy, client, server, 500, true);
  };
  const Carried first = run(7), again = run(7), other = run(8);
  EXPECT_EQ(first.atServer, again.atServer);
  // Depends on both directions: the way back draws just for numbers that got through on the way
  // up, so equal lists here need equal drops both ways.
  EXPECT_EQ(first.atClient, again.atClient);
  EXPECT_NE(first.atServer, other.atServer);
  // Guards against two runs agreeing merely because nothing was dropped.
  EXPECT_LT(first.atServer.size(), 500u);
}

TEST(UdpProxy, NothingLeavesTheLoopbackAddresses) {
  UdpSocket server, client;
  auto proxy = proxyTo(server, {});
  EXPECT_EQ(netem::describe(proxy->listenAddress()), "127.0.0.1:" + std::to_string(proxy->port()));
  ASSERT_TRUE(client.sendTo(proxy->port(), "hello"));
  const std::optional<Datagram> d = server.receive(kWaitSeconds);
  ASSERT_TRUE(d);
  EXPECT_TRUE(netem_test::onLoopback(d->from));
  ASSERT_EQ(proxy->clients().size(), 1u);
  EXPECT_EQ(netem::describe(proxy->clients()[0].upstream), netem::describe(d->from));

  // The proxy does not answer on the machine's other addresses.
  if (const std::optional<sockaddr_in> other = otherLocalAddress()) {
    sockaddr_in to = *other;
    to.sin_port = htons(proxy->port());
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sendto(fd, "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    close(fd);
    // There is no event to wait for when nothing should happen, so this gives a wrongly accepted
    // datagram time to show up in the count, which stays at 1 from "hello".
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(proxy->counts().up.received, 1u) << "heard on " << netem::describe(to);
  }

  // Servers elsewhere are refused before anything is bound.
  for (const std::string host : {"192.0.2.1", "10.0.0.1", "0.0.0.0", "example.com", ""}) {
    netem::ProxyOptions o;
    o.routes = {netem::Route{0, host, 27015}};
    UdpProxy elsewhere(o);
    std::string error;
    EXPECT_FALSE(elsewhere.start(error)) << host;
    // Checking the text makes sure the address was the reason for the refusal and not some other
    // option.
    EXPECT_NE(error.find("loopback"), std::string::npos) << error;
  }
  netem::ProxyOptions loop;
  // Read while the proxy is still running; the circular route below reuses the number.
  const uint16_t taken = proxy->port();
  loop.routes = {netem::Route{0, "127.0.0.2", 27015}};
  UdpProxy toAnotherLoopback(loop);
  std::string error;
  EXPECT_TRUE(toAnotherLoopback.start(error)) << error;
  // A route to its own port would send every datagram round in a circle.
  proxy->stop();
  // The port was freed by the stop above, so it could be bound again; the refusal has to come from
  // the route leading back to itself, which the error text confirms.
  loop.routes = {netem::Route{taken, "127.0.0.1", taken}};
  UdpProxy circle(loop);
  EXPECT_FALSE(circle.start(error));
  EXPECT_NE(error.find("itself"), std::string::npos) << error;
}

TEST(UdpProxy, RefusesLinksOutOfRange) {
  UdpSocket server;
  // One value out of range per entry: negative latency, jitter too long, loss above 1, and NaN.
  // NaN compares false with everything, so a check written as `loss < 0 || loss > 1` would let it
  // through.
  for (const auto& bad : {LinkDirection{-1ms, 0ms, 0.0}, LinkDirection{0ms, 11s, 0.0}, LinkDirection{0ms, 0ms, 1.5},
                          LinkDirection{0ms, 0ms, std::nan("")}}) {
    netem::ProxyOptions o;
    o.routes = {netem::Route{0, "127.0.0.1", server.port()}};
    // `up` keeps its valid defaults, so the error has to name the direction that is wrong.
    o.link.down = bad;
    UdpProxy proxy(o);
    std::string error;
    EXPECT_FALSE(proxy.start(error));
    EXPECT_NE(error.find("down"), std::string::npos) << error;
  }
}

TEST(UdpProxy, WaitsWithoutSpinningWhileDatagramsAreQueued) {
  UdpSocket server, client;
  LinkDirection slow;
  // Much longer than the half second measured, so the five datagrams are still queued throughout;
  // the delivered count of 0 at the end confirms it.
  slow.latency = 3s;
  auto proxy = proxyTo(server, Link::both(slow));
  for (int i = 0; i < 5; ++i) client.sendTo(proxy->port(), "later");
  // Waits until they are taken in, so the work of receiving them is not part of the measurement.
  ASSERT_TRUE(waitUntil(kWaitSeconds, [&] { return proxy->counts().up.received == 5; }));
  const double before = processCpuSeconds();
  std::this_thread::sleep_for(500ms);
  const double used = processCpuSeconds() - before;
  // A tenth of one core over the half second; a thread spinning on the queue would use close to
  // 0.5.
  EXPECT_LT(used, 0.05) << "CPU seconds in half a second of waiting";
  EXPECT_EQ(proxy->counts().up.delivered, 0u);
}

TEST(UdpProxy, StopsAtOnceDroppingWhatWaitsAndFreesItsPort) {
  UdpSocket server, client;
  LinkDirection slow;
  slow.latency = 5s;
  auto proxy = proxyTo(server, Link::both(slow));
  const uint16_t port = proxy->port();
  client.sendTo(port, "never");
  // Makes sure the datagram is in the proxy's queue, and not still in a socket buffer, when stop
  // is called.
  ASSERT_TRUE(waitUntil(kWaitSeconds, [&] { return proxy->counts().up.received == 1; }));
  const auto asked = Clock::now();
  proxy->stop();
  // The next delivery is about 5 s away, so stop can't be waiting for the thread's poll to time
  // out on it.
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - asked).count(), 1.0);
  proxy->stop();  // twice is harmless
  std::string error;
  EXPECT_FALSE(proxy->start(error)) << "once only";
  // Shows that stop did not send the waiting datagram on early.
  EXPECT_FALSE(server.receive(0.1));

  netem::ProxyOptions again;
  // Asks for the exact port while the first proxy object still exists, so stop itself must have
  // closed the listening socket, not the destructor.
  again.routes = {netem::Route{port, "127.0.0.1", server.port()}};
  UdpProxy second(again);
  EXPECT_TRUE(second.start(error)) << error;
  EXPECT_EQ(second.port(), port);
}

TEST(UdpProxy, AnIdleClientIsLetGoAndComesBackAsANewOne) {
  UdpSocket server, client;
  netem::ProxyOptions o;
  o.idleTimeout = 100ms;
  auto proxy = proxyTo(server, {}, 1, o);
  client.sendTo(proxy->port(), "one");
  ASSERT_TRUE(server.receive(kWaitSeconds));
  // at(0) is there by now, because the server has already heard this client through the proxy.
  EXPECT_TRUE(waitUntil(3, [&] { return !proxy->clients().at(0).open; }));
  client.sendTo(proxy->port(), "two");
  const std::optional<Datagram> d = server.receive(kWaitSeconds);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->bytes, "two");
  // The old entry stays in the list with `open` false and the return adds a second one, so indexes
  // into clients() remain valid.
  ASSERT_EQ(proxy->clients().size(), 2u);
  EXPECT_TRUE(proxy->clients()[1].open);
}

TEST(UdpProxy, ClientsOverTheLimitAreRefused) {
  UdpSocket server, first, second;
  netem::ProxyOptions o;
  o.maxClients = 1;
  auto proxy = proxyTo(server, {}, 1, o);
  first.sendTo(proxy->port(), "in");
  // Waiting for arrival makes sure `first` holds the single place before `second` sends.
  ASSERT_TRUE(server.receive(kWaitSeconds));
  second.sendTo(proxy->port(), "out");
  EXPECT_TRUE(waitUntil(kWaitSeconds, [&] { return proxy->counts().refused == 1; }));
  // Looked at once the refusal has been counted, so an empty result is not just a datagram still
  // on its way.
  EXPECT_FALSE(server.receive(0.1));
  EXPECT_EQ(proxy->clients().size(), 1u);
}

TEST(UdpProxy, EachRouteGoesToItsOwnServerPort) {
  UdpSocket front, shard;
  netem::ProxyOptions o;
  // Both routes ask for port 0 and get a port of their own from the kernel, read back with port(0)
  // and port(1).
  o.routes = {netem::Route{0, "127.0.0.1", front.port()}, netem::Route{0, "127.0.0.1", shard.port()}};
  UdpProxy proxy(o);
  std::string error;
  ASSERT_TRUE(proxy.start(error)) << error;
  UdpSocket client;
  client.sendTo(proxy.port(1), "to the shard");
  client.sendTo(proxy.port(0), "to the front");
  const std::optional<Datagram> atShard = shard.receive(kWaitSeconds), atFront = front.receive(kWaitSeconds);
  ASSERT_TRUE(atShard && atFront);
  EXPECT_EQ(atShard->bytes, "to the shard");
  EXPECT_EQ(atFront->bytes, "to the front");
  // One client address on two routes is two clients, each with its own upstream socket.
  const std::vector<netem::ClientInfo> clients = proxy.clients();
  ASSERT_EQ(clients.size(), 2u);
  // The two datagrams reach different listening sockets, so which client is listed first is not
  // assumed; the routes just have to differ.
  EXPECT_NE(clients[0].route, clients[1].route);
  EXPECT_FALSE(netem_test::sameAddress(clients[0].upstream, clients[1].upstream));
  // Picks the entry for route 1 wherever it stands: index 0 if clients[0] is on route 1, otherwise
  // index 1.
  EXPECT_TRUE(netem_test::sameAddress(atShard->from, clients[clients[0].route == 1 ? 0 : 1].upstream));
  ASSERT_TRUE(shard.sendTo(atShard->from, "from the shard"));
  const std::optional<Datagram> back = client.receive(kWaitSeconds);
  ASSERT_TRUE(back);
  // The answer must come from the port the client used for the shard, not from the front's port.
  EXPECT_EQ(ntohs(back->from.sin_port), proxy.port(1));
}

}  // namespace
