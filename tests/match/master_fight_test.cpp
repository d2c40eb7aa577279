// The master stalls or dies while everyone fights: humans die, go to the
// menu and come back meanwhile, and no peer ever shows two live units in one seat.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "match_fixture.h"

using namespace match_test;

namespace {

constexpr int kFrames = 60;  // per second

// The seats on peer i that show more than one live unit, described.
std::string seatsHeldTwice(app::Session& s, size_t i) {
  engine::World& world = s.peer(i);
  engine::World::Scope in(world);
  std::map<int, std::vector<combat::Player*>> bySeat;
  for (combat::Player* p : world.findAll<combat::Player>())
    if (p->isAlive && p->sceneObject().activeInTree() && !p->sceneObject().destroyQueued())
      bySeat[p->team()].push_back(p);
  std::ostringstream out;
  for (auto& [seat, units] : bySeat) {
    if (units.size() < 2) continue;
    out << "seat " << seat << ":";
    for (combat::Player* p : units)
      out << " [view " << p->GetView().viewId() << (p->isAi ? " bot" : " human") << ", owner "
          << p->GetView().owner() << "]";
    out << "; ";
  }
  return out.str();
}

// Steps every live peer for `seconds`, noting each frame a peer shows a seat twice.
// A peer just woken from a stall (`waking`) is let off for its first frames:
// what it sent as master before the stall is still being undone by the next one.
void playWatchingSeats(app::Session& s, double seconds, std::vector<std::string>& faults,
                       std::optional<size_t> waking = std::nullopt) {
  constexpr int kWakingFrames = 30;
  for (int f = 0; f < static_cast<int>(seconds * kFrames); ++f) {
    s.step();
    for (size_t i = 0; i < s.peerCount(); ++i) {
      if (!s.alive(i) || (i == waking && f < kWakingFrames)) continue;
      const std::string twice = seatsHeldTwice(s, i);
      if (!twice.empty()) faults.push_back("peer " + std::to_string(i) + " at " +
                                           std::to_string(s.peer(i).time().realSeconds()) + " s: " + twice);
    }
  }
}

// The peer that holds the role now (deaths move it as players leave and come back).
size_t masterIndex(app::Session& s) {
  for (size_t i = 0; i < s.peerCount(); ++i)
    if (s.alive(i) && localOf(s.peer(i)) != 0 && masterOf(s.peer(i)) == localOf(s.peer(i))) return i;
  return 0;
}

std::vector<size_t> allBut(app::Session& s, size_t frozen) {
  std::vector<size_t> rest;
  for (size_t i = 0; i < s.peerCount(); ++i)
    if (i != frozen && s.alive(i)) rest.push_back(i);
  return rest;
}

std::string firstAndLast(const std::vector<std::string>& faults) {
  return faults.empty() ? "" : faults.front() + " ... " + faults.back();
}

enum class Loss { Stalled, Killed };

// Twenty seconds of fighting (bots and humans die, humans come back), the
// master frozen for `frozenSeconds`, then woken or gone, and a minute more.
void loseTheMasterInAFight(uint64_t seed, int frozenSeconds, Loss loss) {
  app::SessionOptions o = onlinePeers(3);
  o.seed = seed;
  app::Session s(o);
  ASSERT_TRUE(runUntil(s, 20, [&] { return s.seated(0) && s.seated(1) && s.seated(2); }));
  std::vector<std::string> faults;
  playWatchingSeats(s, 20, faults);
  const size_t master = masterIndex(s);
  const std::vector<size_t> others = allBut(s, master);
  for (int f = 0; f < frozenSeconds * kFrames; ++f) s.stepOnly(others);
  if (loss == Loss::Killed) {
    s.removePeer(master);
    playWatchingSeats(s, 60, faults);
  } else {
    playWatchingSeats(s, 60, faults, master);
  }
  EXPECT_EQ(faults.size(), 0u) << firstAndLast(faults);
}

}  // namespace

TEST(MasterLossInAFight, AStalledMasterLeavesEverySeatWithOneLiveUnit) {
  for (uint64_t seed = 1; seed <= 4 && !HasFatalFailure(); ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    loseTheMasterInAFight(seed, 3, Loss::Stalled);
  }
}

// As above, but the master's program dies: frozen for two seconds, then gone.
TEST(MasterLossInAFight, AKilledMasterLeavesEverySeatWithOneLiveUnit) {
  for (uint64_t seed = 1; seed <= 4 && !HasFatalFailure(); ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    loseTheMasterInAFight(seed, 2, Loss::Killed);
  }
}
