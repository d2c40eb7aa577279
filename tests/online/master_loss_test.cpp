// The master's process dies or stalls in the middle of a match of three
// clients: the role moves on quickly, or stays put, and every seat stays held.
#include "online_match.h"

#include <signal.h>

#include "net/protocol.h"

using namespace online_test;

namespace {
constexpr double kMatchSeconds = 120;  // longer than the test: the clients end with it
constexpr double kSeatSeconds = 30;
constexpr double kNewMasterWithin = 1.5;
constexpr double kLeaverSeenWithin = 40;
constexpr double kStallSeconds = 3;
constexpr double kSettleSeconds = 5;
constexpr double kUnitGraceSeconds = 5;  // a unit's watch waits 4 s before it counts a silence

// Three clients, each started once the one before it holds a seat, so the
// first stays the master; then the watch's grace for new units runs out.
void startThree(OnlineMatch& m) {
  for (size_t i = 0; i < 3; ++i) {
    m.startClient(kMatchSeconds);
    ASSERT_TRUE(m.waitUntil(kSeatSeconds, [&] { return m.humansSeenBy(i) == static_cast<int>(i + 1); }))
        << m.client(i).transcript();
  }
  ASSERT_TRUE(m.waitUntil(kSeatSeconds, [&] { return m.humansSeenBy(0) == 3 && m.humansSeenBy(1) == 3; }));
  m.waitUntil(kUnitGraceSeconds, [] { return false; });
  for (size_t i = 0; i < 3; ++i) ASSERT_EQ(m.masterSeenBy(i), 1) << "client " << i + 1;
}

size_t count(const OnlineMatch& m, size_t i, const std::string& ev) { return m.events(i, ev).size(); }

// Bots seated in client i's view, by seat.
std::vector<int> botSeatings(const OnlineMatch& m, size_t i) {
  std::vector<int> n(12, 0);
  for (const Json& e : m.events(i, "seat"))
    if (e["bot"].get<bool>()) ++n[e["team"].get<size_t>()];
  return n;
}

// What client i saw of the seats, event by event: a bot seated where a bot it
// saw still sits is a second unit in one seat; a human's seat left without its
// death is a player unseated. A leaving peer's units go with it, so their seats
// are free again; after its own unit's death a client comes back and hears
// every seat anew, so the watch starts again.
struct SeatWatch {
  std::vector<int> givenTwice;
  std::vector<int> unseated;
};

SeatWatch watchSeats(const OnlineMatch& m, size_t i) {
  std::vector<bool> botHolds(12, false), humanHolds(12, false);
  std::vector<int> holderView(12, 0);
  SeatWatch w;
  int own = -1;
  auto release = [&](int seat) { botHolds[seat] = humanHolds[seat] = false; holderView[seat] = 0; };
  for (const Json& e : m.events(i)) {
    const std::string ev = e["ev"];
    if (!e.contains("team") || !e["team"].is_number_integer()) continue;
    const int seat = e["team"].get<int>();
    if (seat < 0 || seat >= 12) continue;
    if (ev == "unit") {
      holderView[seat] = e["view"].get<int>();
      if (humanHolds[seat] && holderView[seat] / net::kViewsPerPeer == e["peer"].get<int>()) own = seat;
    } else if (ev == "seat") {
      const bool bot = e["bot"].get<bool>();
      if (bot && botHolds[seat]) w.givenTwice.push_back(seat);
      botHolds[seat] = bot;
      humanHolds[seat] = !bot;
    } else if (ev == "death") {
      release(seat);
      if (seat == own) {
        for (int s = 0; s < 12; ++s) release(s);
        own = -1;
      }
    } else if (ev == "left") {
      if (humanHolds[seat]) w.unseated.push_back(seat);
      const int leaver = e["actor"].get<int>();
      for (int s = 0; s < 12; ++s)
        if (holderView[s] / net::kViewsPerPeer == leaver) release(s);
      release(seat);
    }
  }
  return w;
}
}  // namespace

TEST(MasterLoss, AKilledMastersRoleMovesOnWithinASecondAndAHalfAndTheMatchGoesOn) {
  OnlineMatch m;
  ASSERT_TRUE(m.ready()) << m.server().transcript();
  startThree(m);
  const size_t changesBefore[] = {0, count(m, 1, "master"), count(m, 2, "master")};
  const std::vector<int> botsBefore[] = {{}, botSeatings(m, 1), botSeatings(m, 2)};
  const auto killed = Clock::now();
  m.client(0).signal(SIGKILL);
  const bool moved = m.waitUntil(5, [&] {
    return count(m, 1, "master") > changesBefore[1] && count(m, 2, "master") > changesBefore[2];
  });
  const double took = std::chrono::duration<double>(Clock::now() - killed).count();
  ASSERT_TRUE(moved) << m.client(1).transcript();
  EXPECT_LT(took, kNewMasterWithin);
  std::cout << "both remaining clients heard of a new master " << took << " s after the kill\n";
  EXPECT_EQ(m.masterSeenBy(1), m.masterSeenBy(2));
  EXPECT_NE(m.masterSeenBy(1), 1);

  // Once the server has dropped the killed client, a bot takes its seat and
  // the bots already seated stay where they are.
  ASSERT_TRUE(m.waitUntil(kLeaverSeenWithin, [&] { return count(m, 1, "left") > 0 && count(m, 2, "left") > 0; }));
  const auto leftAfter = std::chrono::duration<double>(Clock::now() - killed).count();
  std::cout << "the server dropped the killed client " << leftAfter << " s after the kill\n";
  const int deadSeat = m.events(1, "left")[0]["team"].get<int>();
  ASSERT_TRUE(deadSeat >= 0 && deadSeat < 12);
  const auto shotsThen = count(m, 1, "shot") + count(m, 2, "shot");
  m.waitUntil(kSettleSeconds, [] { return false; });
  EXPECT_GT(count(m, 1, "shot") + count(m, 2, "shot"), shotsThen) << "the match goes on";
  for (size_t i = 1; i < 3; ++i) {
    SCOPED_TRACE("client " + std::to_string(i + 1));
    std::vector<int> expected = botsBefore[i];
    ++expected[deadSeat];
    const SeatWatch w = watchSeats(m, i);
    EXPECT_EQ(w.givenTwice, std::vector<int>{}) << "seats that got a second bot";
    EXPECT_EQ(w.unseated, std::vector<int>{deadSeat}) << "only the killed player is unseated";
    // At least once: the bot seated there may have died and been replaced since.
    EXPECT_GE(botSeatings(m, i)[deadSeat], expected[deadSeat]) << "the killed player's seat is a bot's now";
    EXPECT_EQ(m.client(i).waitExit(0.01), std::nullopt) << "still playing";
  }
}

TEST(MasterLoss, AMasterStalledForThreeSecondsLeavesOneMasterAndNobodyUnseated) {
  OnlineMatch m;
  ASSERT_TRUE(m.ready()) << m.server().transcript();
  startThree(m);
  m.client(0).signal(SIGSTOP);
  m.waitUntil(kStallSeconds, [] { return false; });
  m.client(0).signal(SIGCONT);
  m.waitUntil(kSettleSeconds, [] { return false; });

  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("client " + std::to_string(i + 1));
    EXPECT_EQ(m.client(i).waitExit(0.01), std::nullopt) << m.client(i).transcript();
    // Players who die leave for the menu and come back; nobody else leaves.
    EXPECT_EQ(watchSeats(m, i).unseated, std::vector<int>{}) << "nobody unseated";
    EXPECT_GE(m.humansSeenBy(i), 3);
    EXPECT_EQ(m.masterSeenBy(i), m.masterSeenBy(0)) << "one master";
  }
  std::cout << "master after the stall: peer " << m.masterSeenBy(0) << "\n";
}
