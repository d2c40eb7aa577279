// Real clients and a real room server with our own lossy UDP link between
// them (tests/netem): what is lost on the way, ENet's own retransmission
// must make up for, and the match must still keep the game's rules.
// "Per hop" is one direction of one client's path to the server: at 100 ms a
// client's round trip to the server is 200 ms, and a message from one client
// to another through the server takes 200 ms too.
// TORVANE_KEEP_TRACES=DIR keeps every client's trace there, for a look afterwards.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "common/free_port.h"
#include "common/scratch_folder.h"
#include "netem/udp_proxy/udp_proxy.h"
#include "online_match.h"
#include "trace_rules.h"

using namespace online_test;
using namespace std::chrono_literals;

namespace {

constexpr double kMatchSeconds = 60;  // of game time, per client
constexpr size_t kClients = 3;
constexpr double kSeatedWithin = 30;  // before the next client starts anyway
constexpr double kAllExitedWithin = 150;
constexpr double kExitCheckEvery = 1;
constexpr double kLossBoundSds = 4.5;
constexpr size_t kLeastDeathsCompared = 5;  // so that agreement is not vacuous

// The same link both ways, on every client's path to the server and back.
struct Scenario {
  const char* name;
  netem::LinkDirection hop;
  uint64_t seed;
};
const Scenario kScenarios[] = {
    {"100 ms per hop, 5 % loss", {100ms, 10ms, 0.05}, 1},
    {"250 ms per hop, 5 % loss", {250ms, 25ms, 0.05}, 2},
    // The same checks on the same proxy with nothing lost or delayed: what
    // fails above and not here, the link made fail.
    {"control: no delay, no loss", {0ms, 0ms, 0.0}, 3},
};

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

::testing::AssertionResult lossAsSet(const netem::DirectionCounts& c, double loss) {
  const double n = static_cast<double>(c.received), sd = std::sqrt(n * loss * (1 - loss));
  if (std::abs(static_cast<double>(c.dropped) - n * loss) <= kLossBoundSds * sd) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << c.dropped << " of " << c.received << " dropped, expected " << n * loss
                                       << " +- " << kLossBoundSds * sd;
}

// One server with one shard (so that nobody is moved to a port the proxy
// does not stand in front of), the proxy before it, and three clients
// behind the proxy, each started once the one before it holds a seat.
class LossyMatch {
 public:
  explicit LossyMatch(const Scenario& s) : scenario_(s), match_({"--threads", "1"}) {
    if (!match_.ready()) return;
    netem::ProxyOptions o;
    o.routes = {netem::Route{0, "127.0.0.1", static_cast<uint16_t>(std::stoi(match_.port()))}};
    o.link = netem::Link::both(s.hop);
    o.seed = s.seed;
    proxy_ = std::make_unique<netem::UdpProxy>(o);
    std::string error;
    if (!proxy_->start(error)) {
      why_ = error;
      proxy_.reset();
      return;
    }
    match_.sendClientsTo(proxy_->port());
  }
  bool ready() const { return proxy_ != nullptr; }
  std::string whyNotReady() { return why_ + match_.server().transcript(); }
  const char* name() const { return scenario_.name; }

  // Reads what every process wrote so far; starts the next client when due.
  void step(double wallNow) {
    match_.pump();
    for (auto& f : followers_) f.poll(wallNow);
    if (started_ < kClients && (started_ == 0 || seatedOrLate(started_ - 1, wallNow))) {
      match_.startClient(kMatchSeconds);
      followers_.emplace_back(match_.tracePath(started_));
      startedAt_.push_back(wallNow);
      exits_.emplace_back();
      ++started_;
    }
    // Waiting for an exit may hold the loop for a poll of the child's pipe,
    // which would stamp other lines late: only once a match should be over.
    if (wallNow - lastExitCheck_ >= kExitCheckEvery) {
      lastExitCheck_ = wallNow;
      for (size_t i = 0; i < started_; ++i)
        if (!exits_[i] && wallNow > startedAt_[i] + kMatchSeconds) exits_[i] = match_.client(i).waitExit(0.001);
    }
  }
  bool done() const {
    return started_ == kClients && std::all_of(exits_.begin(), exits_.end(), [](auto& e) { return e.has_value(); });
  }

  void check() {
    std::vector<trace_rules::Trace> traces;
    for (const auto& f : followers_) traces.push_back(f.events());
    keepTraces(traces);
    ASSERT_EQ(traces.size(), kClients);
    for (size_t i = 0; i < kClients; ++i) {
      SCOPED_TRACE("client " + std::to_string(i + 1));
      EXPECT_EQ(exits_[i], 0) << match_.client(i).transcript();
      checkClient(traces[i]);
    }
    checkOneRoomAtATime();
    for (const trace_rules::MasterMove& m : trace_rules::masterMovesWhilePresent(traces))
      ADD_FAILURE() << "client " << m.client + 1 << " heard the master move from peer " << m.from << " to " << m.to
                    << " at " << m.t << " with the old one still in the room: " << m.why;
    const trace_rules::DeathComparison deaths = trace_rules::compareDeaths(traces);
    EXPECT_GE(deaths.compared, kLeastDeathsCompared) << "deaths seen by two clients";
    for (const auto& d : deaths.disagreements)
      ADD_FAILURE() << "clients " << d.a + 1 << " and " << d.b + 1 << " saw one death differently: " << d.atA.dump()
                    << " and " << d.atB.dump();
    std::cout << name() << ": " << deaths.compared << " deaths seen by two clients, "
              << deaths.disagreements.size() << " disagreements\n";
    checkLink();
  }

 private:
  // With TORVANE_KEEP_TRACES=DIR, every client's trace is written there, each
  // line with the wall time the test read it ("wall"), for a look afterwards.
  void keepTraces(const std::vector<trace_rules::Trace>& traces) const {
    const char* dir = std::getenv("TORVANE_KEEP_TRACES");
    if (!dir) return;
    std::filesystem::create_directories(dir);
    for (size_t i = 0; i < traces.size(); ++i) {
      std::ofstream out(std::filesystem::path(dir) / ("seed" + std::to_string(scenario_.seed) + "-client" +
                                                      std::to_string(i + 1) + ".jsonl"));
      for (const trace_rules::Event& x : traces[i]) {
        Json line = x.e;
        line["wall"] = std::round(x.wall * 1000) / 1000;
        out << line.dump() << "\n";
      }
    }
  }

  bool seatedOrLate(size_t i, double wallNow) const {
    return trace_rules::gotSeated(followers_[i].events()) || wallNow - startedAt_[i] > kSeatedWithin;
  }

  void checkClient(const trace_rules::Trace& trace) {
    EXPECT_TRUE(trace_rules::gotSeated(trace)) << "the client played";
    for (double t : trace_rules::staysEndedWithoutADeath(trace))
      ADD_FAILURE() << "left its room without dying (connection or room lost), back in one at " << t;
    for (const trace_rules::SeatGap& g : trace_rules::gapsOverLimits(trace))
      ADD_FAILURE() << "seat " << g.seat << " without a unit from " << g.from << " for " << g.seconds()
                    << " s after " << g.cause << (g.open ? " (none came)" : "");
    std::map<std::string, double> longest;
    for (const trace_rules::SeatGap& g : trace_rules::seatGaps(trace))
      longest[g.cause] = std::max(longest[g.cause], g.seconds());
    std::cout << name() << ": " << trace_rules::staysOf(trace).size() << " stays; longest seat without a unit:";
    for (const auto& [cause, seconds] : longest) std::cout << " " << cause << " " << seconds << " s;";
    std::cout << "\n";
  }

  // The clients' traces are compared by time: they must have been in one
  // room, so no two rooms may have lived at once (the server logs both ends).
  void checkOneRoomAtATime() {
    match_.pump();
    std::string living;
    for (const std::string& line : match_.server().lines()) {
      const size_t room = line.find("room ");
      if (room == std::string::npos) continue;
      const std::string name = line.substr(room + 5, line.find(' ', room + 5) - room - 5);
      if (line.find(" created by ") != std::string::npos) {
        EXPECT_EQ(living, "") << "room " << name << " made while " << living << " lived";
        living = name;
      } else if (line.find(" removed") != std::string::npos && name == living) {
        living.clear();
      }
    }
  }

  // Everything went through the proxy, and it lost what it was set to.
  void checkLink() {
    const netem::ProxyCounts c = proxy_->counts();
    EXPECT_GE(c.clients, kClients);
    for (const netem::ClientInfo& client : proxy_->clients()) EXPECT_GT(client.down.delivered, 0u);
    EXPECT_TRUE(lossAsSet(c.up, scenario_.hop.loss)) << "up";
    EXPECT_TRUE(lossAsSet(c.down, scenario_.hop.loss)) << "down";
    EXPECT_EQ(c.up.overflowed + c.down.overflowed, 0u);
    std::cout << name() << ": the proxy carried " << c.clients << " clients; up " << c.up.received << " datagrams, "
              << c.up.dropped << " dropped; down " << c.down.received << ", " << c.down.dropped << " dropped\n";
  }

  Scenario scenario_;
  OnlineMatch match_;
  std::unique_ptr<netem::UdpProxy> proxy_;
  std::string why_;
  size_t started_ = 0;
  std::vector<trace_rules::TraceFollower> followers_;
  std::vector<double> startedAt_;
  std::vector<std::optional<int>> exits_;
  double lastExitCheck_ = 0;
};

}  // namespace

// Both links at once, so that the test takes one match's time.
// Off in the suite: nine game clients in real time are more than a two-core
// machine under the sanitizers keeps up with, and now and then (one run in
// seven) a seat a player left near the end waits a little over 3 s for its
// bot. Run it with --gtest_also_run_disabled_tests.
TEST(LossyLink, DISABLED_ThreeClientsKeepTheRulesForAMinuteAt100And250MsPerHopWithFivePercentLoss) {
  std::vector<std::unique_ptr<LossyMatch>> runs;
  for (const Scenario& s : kScenarios) {
    runs.push_back(std::make_unique<LossyMatch>(s));
    ASSERT_TRUE(runs.back()->ready()) << s.name << ": " << runs.back()->whyNotReady();
  }
  const auto start = Clock::now();
  auto allDone = [&] { return std::all_of(runs.begin(), runs.end(), [](auto& r) { return r->done(); }); };
  while (!allDone() && since(start) < kAllExitedWithin) {
    for (auto& r : runs) r->step(since(start));
    std::this_thread::sleep_for(std::chrono::duration<double>(kPollSeconds));
  }
  std::cout << "every client ended " << since(start) << " s after the first started\n";
  for (auto& r : runs) {
    SCOPED_TRACE(r->name());
    r->check();
  }
}

namespace {

constexpr double kMovedMatchSeconds = 15;
constexpr double kMovedExitWithin = 60;
constexpr uint64_t kLeastDatagramsEachWay = 100;

bool udpPortFree(const char* host, uint16_t port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, host, &a.sin_addr);
  const bool free = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return free;
}

// A port p with p and p + 1 free on 127.0.0.1 and on 127.0.0.2.
std::optional<uint16_t> twoPortsFreeOnBothLoopbacks() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    const uint16_t p = test_support::freePort(SOCK_DGRAM);
    if (p == 0 || p == 65535) continue;
    const uint16_t q = static_cast<uint16_t>(p + 1);
    if (udpPortFree("127.0.0.1", p) && udpPortFree("127.0.0.1", q) && udpPortFree("127.0.0.2", p) &&
        udpPortFree("127.0.0.2", q))
      return p;
  }
  return std::nullopt;
}

}  // namespace

// The front moves a client to shard i by its port alone (the client keeps
// the host it reached), so the proxy takes the server's own ports on
// 127.0.0.1 and the server listens on 127.0.0.2, naming 127.0.0.1 as its
// public host; a moved client then lands on the proxy's second route.
TEST(LossyLink, AClientTheFrontMovesToAnotherShardStaysBehindTheProxy) {
  const std::optional<uint16_t> port = twoPortsFreeOnBothLoopbacks();
  ASSERT_TRUE(port) << "no two free ports in a row on 127.0.0.1 and 127.0.0.2";
  const std::string front = std::to_string(*port);
  Child server({TORVANE_SERVER_BIN, "--host", "127.0.0.2", "--port", front, "--threads", "2", "--public-host",
                "127.0.0.1", "--http-port", "0"});
  ASSERT_TRUE(server.waitFor("serving with 2 shards", 10)) << server.transcript();
  netem::ProxyOptions o;
  for (uint16_t i = 0; i < 2; ++i)
    o.routes.push_back(netem::Route{static_cast<uint16_t>(*port + i), "127.0.0.2", static_cast<uint16_t>(*port + i)});
  o.link = netem::Link::both(kScenarios[0].hop);
  netem::UdpProxy proxy(o);
  std::string error;
  ASSERT_TRUE(proxy.start(error)) << error;

  // A room on the front that nobody joins at random (it loads no scene), so
  // that the next room is made on shard 1.
  Child holder({NET_PROBE_BIN, "--host", "127.0.0.2", "--port", front, "--room", "held", "--name", "holder",
                "--create", "--timeout", "120"});
  ASSERT_TRUE(server.waitFor("room held created", 10)) << server.transcript() << holder.transcript();

  test_support::ScratchFolder folder;
  const std::string trace = folder.file("trace.jsonl").string();
  Child client({TORVANE_BIN, "--headless", "--unlock-all", "--server", "127.0.0.1:" + front, "--seconds",
                std::to_string(kMovedMatchSeconds), "--seed", "1", "--prefs", folder.file("prefs.json").string(),
                "--trace", trace});
  const auto start = Clock::now();
  std::optional<int> exit;
  while (!exit && since(start) < kMovedExitWithin) {
    exit = client.waitExit(kPollSeconds);
    server.readAvailable();
    holder.readAvailable();
  }
  EXPECT_EQ(exit, 0) << client.transcript();
  trace_rules::TraceFollower follower(trace);
  follower.poll(since(start));
  EXPECT_TRUE(trace_rules::gotSeated(follower.events())) << client.transcript();
  EXPECT_TRUE(server.waitFor("[server 1] info: room ", 0)) << "a room on shard 1: " << server.transcript();

  // Its first connection asked the front; the one it was moved to went through the second route.
  bool front0 = false, shard1 = false;
  for (const netem::ClientInfo& c : proxy.clients()) {
    front0 = front0 || (c.route == 0 && c.down.delivered > 0);
    shard1 = shard1 || (c.route == 1 && c.up.delivered >= kLeastDatagramsEachWay &&
                        c.down.delivered >= kLeastDatagramsEachWay);
  }
  EXPECT_TRUE(front0) << "the front answered through the proxy";
  EXPECT_TRUE(shard1) << "the match went through the proxy's route to shard 1";
  const netem::ProxyCounts c = proxy.counts();
  std::cout << "the moved client ended after " << since(start) << " s; up " << c.up.received << " datagrams, "
            << c.up.dropped << " dropped\n";
}
