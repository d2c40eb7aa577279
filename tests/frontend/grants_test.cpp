// Level-up grants of the local unit: thresholds, room for upgrades, the pools
// they come from, and what the display shows and stores on each level change.
#include <gtest/gtest.h>

#include <set>

#include "common/trace_capture.h"
#include "connection/keys.h"
#include "connection/net_access.h"
#include "connection/room_door.h"
#include "connection/room_extensions.h"
#include "display_fixture.h"
#include "engine/animator.h"
#include "progression/upgrade_manager.h"

using namespace display_test;
using progression::upgradeManager;

namespace {

// Drives the display's score handler on a live match and judges grants by trace events, the unit's
// upgrade list, label texts and stored preferences. The base class has seated the match before
// local() and the trace are set up here, and its session outlives both, since base members are
// destroyed last.
class Grants : public MatchScreen {
 protected:
  Grants() : unit(local()), trace(w()) {}
  // Hands the score list straight to the display and leaves the room's own score alone. Entry 0 is
  // the local unit's team; the other eleven stay at 8, the level the match starts with.
  void levelTo(int level) {
    std::vector<int32_t> score(12, 8);
    score[0] = level;
    engine::World::Scope in(w());
    ui().OnTeamScoreChanged(score);
  }
  int stored(const std::string& key) { return w().prefs().getInt(key, 0); }
  // Names in trace order since the fixture was built. The list keeps growing through a test, so a
  // test with several steps compares its size before and after.
  std::vector<std::string> granted() {
    std::vector<std::string> out;
    for (auto& g : trace.events("grant")) out.push_back(g["upgrade"]);
    return out;
  }
  std::string nickname() {
    engine::World::Scope in(w());
    return connection::room().nickname();
  }
  // An indicator is found by its object's name, which is the upgrade's name; a name without an
  // indicator counts as not shown.
  bool indicatorShown(const std::string& upgrade) {
    for (auto& i : ui().upgradeProgress)
      if (i->name() == upgrade) return i->activeFlag();
    return false;
  }
  combat::Player& unit;
  test_support::TraceCapture trace;
};

}  // namespace

TEST_F(Grants, PassingSixteenGrantsOneUpgradeAndShowsIt) {
  int xp = stored("UnbankedXP");
  EXPECT_EQ(ui().killCounter->text, nickname() + "\nLevel 8") << "as the match starts";
  // Reaching 16 exactly is enough to pass the threshold, and the cap then doubles to 32.
  levelTo(16);
  ASSERT_EQ(granted().size(), 1u);
  const std::string name = granted()[0];
  EXPECT_EQ(trace.events("grant")[0]["team"], 0);
  EXPECT_EQ(unit.upgrades, std::vector<std::string>{name});
  EXPECT_EQ(ui().deathText->text, name + " Activated\n");
  EXPECT_TRUE(indicatorShown(name));
  EXPECT_EQ(ui().currentLevelCap, 32);
  EXPECT_EQ(ui().killCounter->text, nickname() + "\nLevel 16");
  EXPECT_EQ(ui().killCounter->sceneObject().component<engine::Animator>()->currentState(), "Animation");
  EXPECT_EQ(stored("UnbankedXP"), xp + 1);
  EXPECT_GE(stored("HighScore"), 16);
}

TEST_F(Grants, OneBigJumpGrantsOncePerThresholdPassed) {
  int xp = stored("UnbankedXP");
  // The cap climbs 16, 32, 64, 128 within one call and stops there, as 70 is below 128.
  levelTo(70);
  EXPECT_EQ(granted().size(), 3u) << "16, 32 and 64";
  EXPECT_EQ(ui().currentLevelCap, 128);
  EXPECT_EQ(stored("UnbankedXP"), xp + 1) << "one level change, one point";
  std::string lines;
  for (auto& name : granted()) lines += name + " Activated\n";
  EXPECT_EQ(ui().deathText->text, lines);
}

// A threshold passed while the unit is full is used up all the same.
TEST_F(Grants, AFullUnitGetsNothingAndTheThresholdIsStillPassed) {
  // `others` is the size of the whole list, special names included: "Overburden" with 19 means
  // that name and 18 fillers. The rows test both sides of each limit: 16 for a plain unit, 16 + 4
  // = 20 with Overburden, 16 - 3 = 13 with Overloaded, and 16 + 4 - 3 = 17 with both.
  struct Case {
    std::vector<std::string> special;
    int others;
    bool grants;
  };
  const Case cases[] = {{{}, 16, false},
                        {{}, 15, true},
                        {{"Overburden"}, 19, true},
                        {{"Overburden"}, 20, false},
                        {{"Overloaded"}, 12, true},
                        {{"Overloaded"}, 13, false},
                        {{"Overburden", "Overloaded"}, 16, true},
                        {{"Overburden", "Overloaded"}, 17, false}};
  int level = 8;
  for (const Case& c : cases) {
    // Replacing the list also drops whatever the previous row was granted.
    unit.upgrades = c.special;
    while (static_cast<int>(unit.upgrades.size()) < c.others) unit.upgrades.push_back("held");
    size_t before = granted().size();
    int cap = ui().currentLevelCap;
    // Landing exactly on the current cap passes one threshold per row, so a row can give at most
    // one grant.
    level = cap;
    levelTo(level);
    EXPECT_EQ(granted().size() - before, c.grants ? 1u : 0u) << c.others << " held";
    EXPECT_EQ(ui().currentLevelCap, cap * 2);
  }
}

TEST_F(Grants, PrioritisedUpgradesComeFirstAndNoNameComesTwice) {
  const std::set<std::string> prioritised = {"Frenzy", "Railgun", "Self Repair"};
  {
    engine::World::Scope in(w());
    // The marks have to be written before the pools are filled again, or the refill would not see
    // them.
    for (auto& name : prioritised) w().prefs().setInt(name, upgradeManager::kPrioritised);
    upgradeManager::populateUpgradePool(true);
  }
  // A plain unit is full at sixteen, short of the eighteen grants wanted here; this one ends with
  // 1 + 18 = 19.
  unit.upgrades = {"Overburden"};  // room for twenty
  levelTo(1 << 21);                // past the eighteen thresholds 16 .. 2^21
  std::vector<std::string> names = granted();
  ASSERT_EQ(names.size(), 18u);
  // Compared as a set, so the three may come in any order among themselves.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.begin() + 3), prioritised);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

TEST_F(Grants, AnUnchangedLevelChangesNothingAndAFallCountsExperience) {
  int xp = stored("UnbankedXP");
  // Going from 8 to 8 earns nothing; 8 to 12 and 12 to 9 earn a point each, hence xp + 2. None of
  // these levels reaches 16.
  levelTo(8);
  EXPECT_EQ(stored("UnbankedXP"), xp);
  EXPECT_EQ(ui().killCounter->text, nickname() + "\nLevel 8");
  levelTo(12);
  levelTo(9);
  EXPECT_EQ(stored("UnbankedXP"), xp + 2);
  EXPECT_EQ(ui().killCounter->text, nickname() + "\nLevel 9");
  EXPECT_TRUE(granted().empty());
}

// The notices of quick grants pile up and go together, a while after the last.
TEST_F(Grants, NoticesStayUntilFiveSecondsAfterTheLastGrant) {
  // With this grant at 0 s and the next at 3 s, the check at 7.9 s is past the first notice's own
  // five seconds, yet both still show; at 8.1 s both are gone.
  levelTo(16);
  s.run(3);
  levelTo(32);
  ASSERT_EQ(granted().size(), 2u);
  std::string both = granted()[0] + " Activated\n" + granted()[1] + " Activated\n";
  s.run(4.9);
  EXPECT_EQ(ui().deathText->text, both);
  s.run(0.2);
  EXPECT_EQ(ui().deathText->text, "");
}

// Pools that ran dry, or a level written near the int limit (which no rule
// produces, so it is ignored), must not stop the match.
TEST_F(Grants, EmptyPoolsAndHugeLevelsGrantWhatTheyCan) {
  {
    engine::World::Scope in(w());
    upgradeManager::upgradePool().clear();
    upgradeManager::priorityPool().clear();
  }
  levelTo(16);
  EXPECT_TRUE(granted().empty());
  EXPECT_EQ(ui().currentLevelCap, 32);
  // Doubling runs from 2^30 to 2^31, which a signed 32-bit int cannot hold, so no further
  // threshold could lie above this level.
  levelTo(2147483647);
  EXPECT_EQ(ui().killCounter->text, nickname() + "\nLevel 16");
  EXPECT_EQ(stored(connection::PrefsKeys::highScore), 16);
  levelTo(40);
  EXPECT_EQ(ui().killCounter->text, nickname() + "\nLevel 40");
}

TEST_F(Grants, TheRoomsScoreReachesTheDisplayAndOtherKeysDoNot) {
  {
    engine::World::Scope in(w());
    connection::RoomExtensions::SetInt(connection::room(), "weather", 3);
  }
  s.run(0.1);
  EXPECT_EQ(ui().killCounter->text, nickname() + "\nLevel 8");
  {
    engine::World::Scope in(w());
    // Unlike levelTo, this goes through the room: team 0 rises from 8 to 8 + 9 = 17, past the
    // threshold of 16.
    connection::RoomExtensions::AddScore(connection::room(), 0, 9);
  }
  s.run(0.1);
  EXPECT_EQ(ui().killCounter->text, nickname() + "\nLevel 17");
  EXPECT_EQ(granted().size(), 1u);
}
