// The master's process dies or stalls in the middle of a match of three
// clients that fight (humans die, go to the menu and come back): the role
// moves on quickly, or stays put, and every seat stays held.
#include "online_match.h"

#include <signal.h>

#include <map>

#include "net/protocol.h"

using namespace online_test;

namespace {
constexpr double kMatchSeconds = 240;  // longer than the test: the clients end with it
constexpr double kSeatSeconds = 30;
constexpr double kAllPlayingWithin = 90;
constexpr double kNewMasterWithin = 1.5;
constexpr double kLeaverSeenWithin = 40;
constexpr double kStallSeconds = 3;
constexpr double kSettleSeconds = 5;
constexpr double kUnitGraceSeconds = 5;  // a unit's watch waits 4 s before it counts a silence

// Three clients, each started once the one before it holds a seat; then the
// watch's grace for new units runs out.
void startThree(OnlineMatch& m) {
  for (size_t i = 0; i < 3; ++i) {
    m.startClient(kMatchSeconds);
    ASSERT_TRUE(m.waitUntil(kSeatSeconds, [&] { return m.humansSeenBy(i) >= static_cast<int>(i + 1); }))
        << m.client(i).transcript();
  }
  m.waitUntil(kUnitGraceSeconds, [] { return false; });
}

// Waits for a moment when all three clients play, alive, and agree on the
// master; the index of the master's client then.
std::optional<size_t> waitForAllPlaying(OnlineMatch& m) {
  std::optional<size_t> master;
  m.waitUntil(kAllPlayingWithin, [&] {
    const int agreed = m.masterSeenBy(0);
    for (size_t i = 0; i < 3; ++i)
      if (!m.playing(i) || m.masterSeenBy(i) != agreed) return false;
    for (size_t i = 0; i < 3; ++i)
      if (m.peerOf(i) == agreed) master = i;
    return master.has_value();
  });
  return master;
}

std::vector<size_t> othersThan(size_t i) {
  std::vector<size_t> rest;
  for (size_t j = 0; j < 3; ++j)
    if (j != i) rest.push_back(j);
  return rest;
}

size_t count(const OnlineMatch& m, size_t i, const std::string& ev) { return m.events(i, ev).size(); }

// Client i's "left" events for `peer`, in order.
std::vector<Json> leavesOf(const OnlineMatch& m, size_t i, int peer) {
  std::vector<Json> out;
  for (const Json& e : m.events(i, "left"))
    if (e["actor"] == peer) out.push_back(e);
  return out;
}

// Whether client i, after its `after`-th event, saw a bot seated in `seat`.
bool botSeatedAfter(const OnlineMatch& m, size_t i, size_t after, int seat) {
  const std::vector<Json> all = m.events(i);
  for (size_t k = after; k < all.size(); ++k)
    if (all[k]["ev"] == "seat" && all[k]["bot"].get<bool>() && all[k]["team"] == seat) return true;
  return false;
}

// The index of client i's first "left" event for `peer` after its `after`-th event.
std::optional<size_t> leaveIndex(const OnlineMatch& m, size_t i, int peer, size_t after) {
  const std::vector<Json> all = m.events(i);
  for (size_t k = after; k < all.size(); ++k)
    if (all[k]["ev"] == "left" && all[k]["actor"] == peer) return k;
  return std::nullopt;
}

// What client i saw of the seats, event by event: a bot seated where a bot it
// saw still sits is a second unit in one seat; a human's seat left without its
// death is a player unseated. A client that comes back from the menu joins
// anew and hears every seat again, so the watch starts again. (The bots a
// leaving master made stay, in other hands.)
struct SeatWatch {
  std::vector<int> givenTwice;
  std::vector<int> unseated;
};

// Only what happens from client i's `from`-th event on is counted.
SeatWatch watchSeats(const OnlineMatch& m, size_t i, size_t from = 0) {
  std::vector<bool> botHolds(12, false), humanHolds(12, false);
  SeatWatch w;
  const std::vector<Json> all = m.events(i);
  for (size_t k = 0; k < all.size(); ++k) {
    const Json& e = all[k];
    const std::string ev = e["ev"];
    if (ev == "joined") botHolds = humanHolds = std::vector<bool>(12, false);
    if (!e.contains("team") || !e["team"].is_number_integer()) continue;
    const int seat = e["team"].get<int>();
    if (seat < 0 || seat >= 12) continue;
    if (ev == "seat") {
      const bool bot = e["bot"].get<bool>();
      if (bot && botHolds[seat] && k >= from) w.givenTwice.push_back(seat);
      botHolds[seat] = bot;
      humanHolds[seat] = !bot;
    } else if (ev == "death") {
      botHolds[seat] = humanHolds[seat] = false;
    } else if (ev == "left") {
      if (humanHolds[seat] && k >= from) w.unseated.push_back(seat);
      botHolds[seat] = humanHolds[seat] = false;
    }
  }
  return w;
}
}  // namespace

TEST(MasterLoss, AKilledMastersRoleMovesOnWithinASecondAndAHalfAndTheMatchGoesOn) {
  OnlineMatch m;
  ASSERT_TRUE(m.ready()) << m.server().transcript();
  startThree(m);
  const std::optional<size_t> master = waitForAllPlaying(m);
  ASSERT_TRUE(master) << "no moment when all three played: " << m.client(0).transcript();
  const std::vector<size_t> rest = othersThan(*master);
  const int killedPeer = m.peerOf(*master);
  std::map<size_t, size_t> changesBefore, eventsBefore;
  for (size_t i : rest) {
    changesBefore[i] = count(m, i, "master");
    eventsBefore[i] = m.events(i).size();
  }
  const auto killed = Clock::now();
  m.client(*master).signal(SIGKILL);
  const bool moved = m.waitUntil(5, [&] {
    for (size_t i : rest)
      if (count(m, i, "master") == changesBefore[i]) return false;
    return true;
  });
  const double took = std::chrono::duration<double>(Clock::now() - killed).count();
  ASSERT_TRUE(moved) << m.client(rest[0]).transcript();
  EXPECT_LT(took, kNewMasterWithin);
  std::cout << "both remaining clients heard of a new master " << took << " s after the kill\n";
  EXPECT_EQ(m.masterSeenBy(rest[0]), m.masterSeenBy(rest[1]));
  EXPECT_NE(m.masterSeenBy(rest[0]), killedPeer);

  // Once the server has dropped the killed client, a bot takes its seat. A
  // remaining player may be on the menu between lives then: one that was in
  // the room tells.
  std::optional<size_t> witness, leftAt;
  ASSERT_TRUE(m.waitUntil(kLeaverSeenWithin, [&] {
    for (size_t i : rest) {
      if (const std::optional<size_t> at = leaveIndex(m, i, killedPeer, eventsBefore[i])) {
        witness = i;
        leftAt = at;
        return true;
      }
    }
    return false;
  }));
  std::cout << "the server dropped the killed client "
            << std::chrono::duration<double>(Clock::now() - killed).count() << " s after the kill\n";
  const int deadSeat = m.events(*witness)[*leftAt]["team"].get<int>();
  ASSERT_TRUE(deadSeat >= 0 && deadSeat < 12);
  EXPECT_TRUE(m.waitUntil(kSettleSeconds, [&] { return botSeatedAfter(m, *witness, *leftAt, deadSeat); }))
      << "the killed player's seat is a bot's now";
  const auto shotsThen = count(m, rest[0], "shot") + count(m, rest[1], "shot");
  m.waitUntil(kSettleSeconds, [] { return false; });
  EXPECT_GT(count(m, rest[0], "shot") + count(m, rest[1], "shot"), shotsThen) << "the match goes on";
  for (size_t i : rest) {
    SCOPED_TRACE("client " + std::to_string(i + 1));
    const SeatWatch w = watchSeats(m, i);
    EXPECT_EQ(w.givenTwice, std::vector<int>{}) << "seats that got a second bot";
    // Its unit, standing still, may have been killed before the server dropped it.
    for (int seat : w.unseated) EXPECT_EQ(seat, deadSeat) << "only the killed player is unseated";
    EXPECT_EQ(m.client(i).waitExit(0.01), std::nullopt) << "still playing";
  }
}

TEST(MasterLoss, AMasterStalledForThreeSecondsLeavesOneMasterAndNobodyUnseated) {
  OnlineMatch m;
  ASSERT_TRUE(m.ready()) << m.server().transcript();
  startThree(m);
  const std::optional<size_t> master = waitForAllPlaying(m);
  ASSERT_TRUE(master) << "no moment when all three played: " << m.client(0).transcript();
  // Only the stall is watched.
  std::vector<size_t> eventsBefore;
  for (size_t i = 0; i < 3; ++i) eventsBefore.push_back(m.events(i).size());
  m.client(*master).signal(SIGSTOP);
  m.waitUntil(kStallSeconds, [] { return false; });
  m.client(*master).signal(SIGCONT);
  // The woken client works through three seconds of backlog first, slowly on a busy machine.
  m.waitUntil(kSettleSeconds, [&] {
    return m.masterSeenBy(0) == m.masterSeenBy(1) && m.masterSeenBy(1) == m.masterSeenBy(2);
  });

  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("client " + std::to_string(i + 1));
    EXPECT_EQ(m.client(i).waitExit(0.01), std::nullopt) << m.client(i).transcript();
    // Players who die leave for the menu and come back; nobody else leaves.
    EXPECT_EQ(watchSeats(m, i, eventsBefore[i]).unseated, std::vector<int>{}) << "nobody unseated";
    EXPECT_GE(m.humansSeenBy(i), 3);
    EXPECT_EQ(m.masterSeenBy(i), m.masterSeenBy(*master)) << "one master";
  }
  std::cout << "master after the stall: peer " << m.masterSeenBy(*master) << "\n";
}
