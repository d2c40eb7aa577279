// Matches hosted by the room server: its own world makes the room and is its
// master, and the players who join never are, whoever of them comes or goes.
// Only when the host itself falls silent does the role move to a player.
#include "online_match.h"

#include <signal.h>

#include <map>
#include <set>

#include "net/protocol.h"
#include "server/tcp_client.h"

using namespace online_test;

namespace {
constexpr double kMatchSeconds = 240;  // longer than the test: the clients end with it
constexpr double kSeatSeconds = 30;
constexpr double kPlayWithin = 30;
constexpr double kAfterKillSeconds = 3;  // three times the silence a watchdog waits before it claims
constexpr double kNewMasterWithin = 1.5;
constexpr double kLeaverSeenWithin = 40;
constexpr double kSteadyWithin = 90;
constexpr double kUnitGraceSeconds = 5;  // a unit's watch waits 4 s before it counts a silence
constexpr double kShortMatchSeconds = 5;
constexpr double kCloseWithin = 5;  // the empty time of 1 s, and the frames around it
constexpr double kStopSeconds = 2.5;  // the server's goodbye takes at most 2 s
constexpr double kSettleSeconds = 15;  // a player on the menu joins again within this
constexpr int kHostPeer = 1;   // the host makes the room, so it is the room's first peer
constexpr int kStartLevel = 8;  // every seat's level as a match begins

std::vector<std::string> hostedServer() { return {"--threads", "1", "--host-matches", "on", "--host-kill-signal"}; }

// Every master client i heard of, from its trace: on each join and each change.
std::vector<int> mastersSeenBy(const OnlineMatch& m, size_t i) {
  std::vector<int> out;
  for (const Json& e : m.events(i)) {
    if (e["ev"] == "joined") out.push_back(e["master"].get<int>());
    if (e["ev"] == "master") out.push_back(e["actor"].get<int>());
  }
  return out;
}

// A client that joins the room the players are in and waits for its seat.
void joinAndSit(OnlineMatch& m, int humansThen) {
  const size_t i = m.clientCount();
  m.startClient(kMatchSeconds);
  ASSERT_TRUE(m.waitUntil(kSeatSeconds, [&] { return m.humansSeenBy(i) >= humansThen && m.playing(i); }))
      << m.client(i).transcript() << m.server().transcript();
}

// Neither the client's own number nor any other player's was ever its master.
void expectOnlyTheHostWasMaster(const OnlineMatch& m, size_t i) {
  SCOPED_TRACE("client " + std::to_string(i + 1));
  const std::vector<int> masters = mastersSeenBy(m, i);
  ASSERT_FALSE(masters.empty());
  for (int master : masters) EXPECT_EQ(master, kHostPeer) << "a player became master";
  EXPECT_NE(m.peerOf(i), kHostPeer);
}

size_t count(const OnlineMatch& m, size_t i, const std::string& ev) { return m.events(i, ev).size(); }

// The value of the first series of `name` on the server's /metrics; < 0 when absent.
double metric(OnlineMatch& m, const std::string& name) {
  m.pump();
  const std::string marker = "/metrics on 127.0.0.1:";
  const std::string log = m.server().transcript();
  const size_t at = log.find(marker);
  if (at == std::string::npos) return -1;
  const int port = std::stoi(log.substr(at + marker.size()));
  const auto got = server::testing::exchange(port, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 2);
  if (!got) return -1;
  for (size_t line = got->answer.find("\n" + name); line != std::string::npos; line = got->answer.find("\n" + name, line + 1)) {
    const size_t end = got->answer.find('\n', line + 1);
    const std::string text = got->answer.substr(line + 1, end - line - 1);
    const char next = text[name.size()];
    if (next == ' ' || next == '{') return std::stod(text.substr(text.rfind(' ') + 1));
  }
  return -1;
}

// What client i saw of the host's match.
struct Evidence {
  size_t botShots = 0, judgedDeaths = 0;
  int highestLevel = 0;
  bool all() const { return botShots > 0 && judgedDeaths > 0 && highestLevel > kStartLevel; }
};
Evidence evidence(const OnlineMatch& m, size_t i) {
  Evidence out;
  for (const Json& e : m.events(i)) {
    if (e["ev"] == "shot" && e["view"].get<int>() / net::kViewsPerPeer == kHostPeer) ++out.botShots;
    if (e["ev"] == "death" && e["by"].get<int>() >= 0) ++out.judgedDeaths;
    if (e["ev"] == "score")
      for (int level : e["levels"]) out.highestLevel = std::max(out.highestLevel, level);
  }
  return out;
}

// Game time on client i since its own unit came into the match (its
// trace's clock); 0 while it has none.
double ownUnitAge(const OnlineMatch& m, size_t i) {
  const std::vector<Json> all = m.events(i);
  const int peer = m.peerOf(i);
  double arrived = -1.0;
  for (const Json& e : all)
    if (e["ev"] == "unit" && e["view"].get<int>() / net::kViewsPerPeer == peer) arrived = e["t"].get<double>();
  return arrived < 0 || all.empty() ? 0.0 : all.back()["t"].get<double>() - arrived;
}

}  // namespace

TEST(HostedMatch, TheHostIsMasterThroughPlayersComingAndGoingUntilItFallsSilent) {
  OnlineMatch m(hostedServer());
  ASSERT_TRUE(m.ready()) << m.server().transcript();
  joinAndSit(m, 1);
  joinAndSit(m, 2);
  // The host's bots play and its judgement runs: bots shoot (their units
  // are the host's objects), units die by someone's shots, and levels rise
  // past the start as orbs are taken.
  m.waitUntil(kPlayWithin, [&] { return evidence(m, 0).all() && evidence(m, 1).all(); });
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE("client " + std::to_string(i + 1));
    expectOnlyTheHostWasMaster(m, i);
    const Evidence e = evidence(m, i);
    EXPECT_GT(e.botShots, 0u) << "the host's bots shoot";
    EXPECT_GT(e.judgedDeaths, 0u) << "hits are judged to deaths";
    EXPECT_GT(e.highestLevel, kStartLevel) << "orbs are judged to levels";
  }

  // What the operator sees of it.
  EXPECT_EQ(metric(m, "torvane_hosted_rooms"), 1);
  EXPECT_GT(metric(m, "torvane_host_frame_seconds_count"), 0);
  EXPECT_GT(metric(m, "torvane_host_cpu_seconds_total"), 0);
  EXPECT_GT(metric(m, "torvane_host_memory_bytes"), 0);

  // A player killed outright leaves the role where it is, for either player.
  std::vector<int> killedPeers;
  for (size_t killed : {size_t{1}, size_t{0}}) {
    const size_t other = killed == 1 ? 0 : 2;
    killedPeers.push_back(m.peerOf(killed));
    const size_t changes = count(m, other, "master");
    m.client(killed).signal(SIGKILL);
    m.waitUntil(kAfterKillSeconds, [] { return false; });
    EXPECT_EQ(count(m, other, "master"), changes) << "the role moved when client " << killed + 1 << " was killed";
    EXPECT_EQ(m.masterSeenBy(other), kHostPeer);
    if (killed == 1) joinAndSit(m, 2);  // client 3, beside client 1
  }
  joinAndSit(m, 2);  // client 4, beside client 3
  const std::vector<size_t> players = {2, 3};
  for (size_t i : players) expectOnlyTheHostWasMaster(m, i);

  // The watchdog of the peer after the master counts the silence: the
  // killed players must be gone from the room first.
  ASSERT_TRUE(m.waitUntil(kLeaverSeenWithin, [&] {
    std::set<int> gone;
    for (size_t i : players)
      for (const Json& e : m.events(i, "left")) gone.insert(e["actor"].get<int>());
    for (int peer : killedPeers)
      if (!gone.count(peer)) return false;
    return true;
  })) << "the killed players were never dropped";
  // The peer after the host has changed with those leaves, and its watch
  // starts from the grace a new unit has: that passes first.
  m.waitUntil(kUnitGraceSeconds, [] { return false; });

  // The host threads die, and nothing else: the players' watchdogs hear
  // silence and one of them takes the role. A player between lives (on the
  // menu) hears of it only as it joins again; the first to hear times it.
  // A unit's watch keeps a grace of 4 s after the unit is made, and either
  // player may be the one whose watch counts, so the silence is counted from
  // a moment when both play with units past it.
  ASSERT_TRUE(m.waitUntil(kSteadyWithin, [&] {
    return m.playing(2) && m.playing(3) && std::min(ownUnitAge(m, 2), ownUnitAge(m, 3)) >= kUnitGraceSeconds;
  })) << "no moment when both played with a unit past its grace";
  const auto killed = Clock::now();
  m.server().signal(SIGUSR1);
  const bool moved = m.waitUntil(5, [&] {
    for (size_t i : players)
      if (m.masterSeenBy(i) != kHostPeer) return true;
    return false;
  });
  const double took = std::chrono::duration<double>(Clock::now() - killed).count();
  ASSERT_TRUE(moved) << m.client(2).transcript() << m.server().transcript();
  auto tail = [&](size_t i) {
    std::string out;
    const std::vector<Json> all = m.events(i);
    for (size_t k = all.size() > 40 ? all.size() - 40 : 0; k < all.size(); ++k)
      if (all[k]["ev"] != "shot" && all[k]["ev"] != "pos") out += all[k].dump() + "\n";
    return out;
  };
  EXPECT_LT(took, kNewMasterWithin) << tail(2) << "----\n" << tail(3);
  std::cout << "a player heard of a new master " << took << " s after the host threads died\n";
  EXPECT_TRUE(m.waitUntil(kSettleSeconds, [&] {
    return m.masterSeenBy(2) == m.masterSeenBy(3) && m.masterSeenBy(2) != kHostPeer;
  })) << "the players agree on the new master";
  const std::set<int> playerPeers = {m.peerOf(2), m.peerOf(3)};
  EXPECT_TRUE(playerPeers.count(m.masterSeenBy(2))) << "the role went to a player, not to " << m.masterSeenBy(2);
}

// SIGTERM ends a hosted match as it ends any: every player is told and the
// server is gone within two seconds.
TEST(HostedMatch, SigtermTellsThePlayersOfAHostedRoomAndStopsCleanly) {
  OnlineMatch m(hostedServer());
  ASSERT_TRUE(m.ready()) << m.server().transcript();
  joinAndSit(m, 1);
  joinAndSit(m, 2);
  ASSERT_TRUE(m.waitUntil(kSeatSeconds, [&] { return m.playing(0) && m.playing(1); }));
  const std::vector<size_t> outsBefore = {count(m, 0, "out"), count(m, 1, "out")};
  const auto asked = Clock::now();
  m.server().signal(SIGTERM);
  const std::optional<int> exit = m.server().waitExit(kStopSeconds);
  ASSERT_EQ(exit, 0) << m.server().transcript();
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - asked).count(), kStopSeconds);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE("client " + std::to_string(i + 1));
    ASSERT_TRUE(m.waitUntil(2, [&] { return count(m, i, "out") > outsBefore[i]; })) << m.client(i).transcript();
    const std::string why = m.events(i, "out").back()["why"];
    EXPECT_NE(why.find("shutting down"), std::string::npos) << why;
  }
  EXPECT_NE(m.server().transcript().find("stopped"), std::string::npos);
}

// When its last player has gone, the host closes the room after the empty
// time, and the room is gone from the server.
TEST(HostedMatch, TheHostClosesItsRoomOnceItsLastPlayerHasGone) {
  std::vector<std::string> flags = hostedServer();
  flags.insert(flags.end(), {"--host-empty-seconds", "1"});
  OnlineMatch m(flags);
  ASSERT_TRUE(m.ready()) << m.server().transcript();
  m.startClient(kShortMatchSeconds);
  ASSERT_TRUE(m.waitUntil(kSeatSeconds, [&] { return m.playing(0); })) << m.client(0).transcript();
  const std::string room = m.events(0, "joined").at(0)["room"];
  ASSERT_EQ(m.waitForExits(kSeatSeconds + kShortMatchSeconds).at(0), 0) << m.client(0).transcript();
  const auto gone = Clock::now();
  EXPECT_TRUE(m.waitUntil(kCloseWithin, [&] {
    return m.server().transcript().find("room " + room + " removed") != std::string::npos;
  })) << m.server().transcript();
  const double took = std::chrono::duration<double>(Clock::now() - gone).count();
  EXPECT_GT(took, 0.5) << "closed before the empty time";
  EXPECT_EQ(metric(m, "torvane_hosted_rooms"), 0);
}
