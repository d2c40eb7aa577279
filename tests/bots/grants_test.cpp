// A bot's upgrades: one per threshold 16, 32, 64 ... that its level passes,
// from its own ten names, on every peer; and the catch-up of a new master.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "bots_fixture.h"
#include "common/trace_capture.h"
#include "common/upgrade_rules.h"

using namespace bots_test;
using match_test::onlinePeers;

namespace {

std::vector<int32_t> levelsWith(int seat, int level) {
  std::vector<int32_t> score(connection::keys::kSeats, connection::keys::kStartLevel);
  score[static_cast<size_t>(seat)] = level;
  return score;
}

bool fromTheBotList(const std::vector<std::string>& held) {
  std::set<std::string> distinct(held.begin(), held.end());
  if (distinct.size() != held.size()) return false;
  return std::all_of(held.begin(), held.end(), [](const std::string& u) {
    return std::find(std::begin(test_rules::kBotUpgrades), std::end(test_rules::kBotUpgrades), u) !=
           std::end(test_rules::kBotUpgrades);
  });
}

void raiseLevel(engine::World& master, int seat, int by) {
  engine::World::Scope in(master);
  connection::RoomExtensions::AddScore(connection::room(), seat, by);
}

}  // namespace

TEST(BotPool, AFreshBotDrawsFromTheFirstTenWeaponUpgradesInOrder) {
  EXPECT_EQ(bots::freshBotPool(),
            std::vector<std::string>(std::begin(test_rules::kBotUpgrades), std::end(test_rules::kBotUpgrades)));
}

TEST_F(OneBrain, EachThresholdPassedGrantsOneUpgradeUntilTheBotHoldsTen) {
  struct Case {
    const char* what;
    int heldBefore, level;
    bool emptyPool;
    int granted, capAfter;
  };
  const Case cases[] = {
      {"8 to 15: no threshold yet", 0, 15, false, 0, 16},
      {"8 to 16", 0, 16, false, 1, 32},
      {"8 to 40 at once: 16 and 32", 0, 40, false, 2, 64},
      {"8 to 70 at once: 16, 32 and 64", 0, 70, false, 3, 128},
      {"holding ten: thresholds pass, nothing comes", 10, 40, false, 0, 64},
      {"holding nine: the first threshold fills it", 9, 70, false, 1, 128},
      {"nothing left to draw", 0, 40, true, 0, 64},
  };
  int seat = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bots::BotOverride& b = brain(seat);
    combat::Player& bot = unit(seat);
    bot.upgrades.assign(c.heldBefore, "Held");
    if (c.emptyPool) b.upgradePool.clear();
    {
      engine::World::Scope in(w());
      b.onPlayerlevelUp(levelsWith(seat, c.level));
    }
    EXPECT_EQ(static_cast<int>(bot.upgrades.size()) - c.heldBefore, c.granted);
    EXPECT_EQ(b.currentLevelCap, c.capAfter);
    std::vector<std::string> granted(bot.upgrades.begin() + c.heldBefore, bot.upgrades.end());
    EXPECT_TRUE(fromTheBotList(granted));
    EXPECT_EQ(static_cast<int>(b.upgradePool.size()), c.emptyPool ? 0 : 10 - c.granted) << "granted names leave the pool";
    ++seat;
  }
}

TEST_F(OneBrain, TheSameLevelAgainGrantsNothing) {
  bots::BotOverride& b = brain(2);
  engine::World::Scope in(w());
  b.onPlayerlevelUp(levelsWith(2, 33));
  ASSERT_EQ(unit(2).upgrades.size(), 2u);
  b.currentLevelCap = 16;  // even a cap that would grant again: the level is the one already granted for
  b.onPlayerlevelUp(levelsWith(2, 33));
  EXPECT_EQ(unit(2).upgrades.size(), 2u);
}

namespace {
// Three peers seated, nobody fighting; the bot in `seat` hears the room on every peer.
class ThreePeers : public ::testing::Test {
 protected:
  static constexpr int kSeat = 7;
  ThreePeers() : s(onlinePeers(3)) {
    EXPECT_TRUE(match_test::seatInPeace(s));
    for (size_t i = 0; i < 3; ++i) {
      brainOn(i).setEnabled(true);
      traces.push_back(std::make_unique<test_support::TraceCapture>(s.peer(i)));
    }
    s.run(0.5);
  }
  bots::BotOverride& brainOn(size_t peer) {
    return *unitInSeat(s.peer(peer), kSeat)->sceneObject().component<bots::BotOverride>();
  }
  std::vector<std::string>& upgradesOn(size_t peer) { return unitInSeat(s.peer(peer), kSeat)->upgrades; }
  app::Session s;
  std::vector<std::unique_ptr<test_support::TraceCapture>> traces;
};
}  // namespace

// Each peer draws for itself, so the names may differ, never their number.
TEST_F(ThreePeers, EveryPeerGrantsTheBotItsUpgrades) {
  raiseLevel(s.peer(0), kSeat, 32);  // 8 to 40
  s.run(0.5);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("peer " + std::to_string(i + 1));
    EXPECT_EQ(upgradesOn(i).size(), 2u);
    EXPECT_TRUE(fromTheBotList(upgradesOn(i)));
    EXPECT_EQ(brainOn(i).currentLevelCap, 64);
    auto grants = traces[i]->events("grant");
    ASSERT_EQ(grants.size(), 2u);
    for (auto& g : grants) EXPECT_EQ(g["team"], kSeat);
  }
}

// A peer that missed grants (here: its copy holds one upgrade at level 70)
// catches up when it becomes master, takes the bot over where it stands and
// counts the caught-up thresholds as passed.
TEST_F(ThreePeers, ANewMasterCatchesUpOnGrantsAndTakesTheBotOverWhereItStands) {
  raiseLevel(s.peer(0), kSeat, 62);  // 8 to 70
  s.run(0.5);
  ASSERT_EQ(upgradesOn(1).size(), 3u);
  bots::BotOverride& onSecond = brainOn(1);
  upgradesOn(1) = {"Rocket"};
  onSecond.upgradePool.assign(std::begin(test_rules::kBotUpgrades) + 1, std::end(test_rules::kBotUpgrades));
  onSecond.currentLevelCap = 16;
  {
    engine::World::Scope in(s.peer(0));
    unitInSeat(s.peer(0), kSeat)->transform().setPosition({8, 0, 8});  // far from its seat's spawn area
  }
  s.run(1);  // every peer's copy follows
  glm::vec3 standing = unitInSeat(s.peer(1), kSeat)->transform().position();
  {
    engine::World::Scope in(s.peer(0));
    connection::room().setMaster(match_test::localOf(s.peer(1)));
  }
  ASSERT_TRUE(runUntil(s, 2, [&] { return match_test::masterOf(s.peer(1)) == match_test::localOf(s.peer(1)); }));
  s.step();
  EXPECT_EQ(upgradesOn(1).size(), 3u) << "thresholds 16, 32 and 64 give three";
  EXPECT_TRUE(fromTheBotList(upgradesOn(1)));
  EXPECT_EQ(upgradesOn(2).size(), 3u) << "a peer that had them all gets none";
  combat::Player& bot = *unitInSeat(s.peer(1), kSeat);
  {
    engine::World::Scope in(s.peer(1));
    EXPECT_TRUE(bot.GetView().isMine()) << "the new master owns the bot";
  }
  EXPECT_TRUE(onSecond.isNewMaster);
  EXPECT_TRUE(onSecond.agent->enabled());
  EXPECT_LT(glm::length(bot.transform().position() - standing), 1.5f) << "no warp to the spawn area";
  raiseLevel(s.peer(1), kSeat, 1);
  s.run(0.5);
  EXPECT_EQ(upgradesOn(1).size(), 3u) << "the caught-up thresholds are not granted again";
}
