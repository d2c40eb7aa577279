#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "engine/world.h"
#include "progression/experience_bank.h"
#include "progression/upgrade_manager.h"

using progression::Leveling;
using progression::upgradeManager;

namespace {
constexpr double kFrame = engine::Time::kFixedFrame;

void unlockEntries(engine::Prefs& prefs, int from, int to) {
  for (int i = from; i < to; ++i) prefs.setInt(std::string(upgradeManager::upgradeList[i]), 0);
}

// The experience screen of the menu on a device that has played: the 21
// weapon upgrades unlocked, and some experience stored.
class ExperienceScreen : public ::testing::Test {
 protected:
  ExperienceScreen() : scope(world) { unlockEntries(prefs(), upgradeManager::kFirstUpgrade, upgradeManager::kWeaponUpgradeEnd); }
  void open(int banked, int unbanked) {
    prefs().setInt("BankedXP", banked);
    prefs().setInt("UnbankedXP", unbanked);
    openAsStored();
  }
  void openAsStored() {
    panel = &world.createObject("Experience");
    bank = &panel->addComponent<Leveling>();
    bank->slider = &world.createObject("Bar", &panel->transform()).addComponent<engine::Slider>();
    bank->text = &world.createObject("Unlocks", &panel->transform()).addComponent<engine::Text>();
    bank->progress = &world.createObject("Progress", &panel->transform()).addComponent<engine::Text>();
    bank->button = engine::Ref<engine::SceneObject>(world.createObject("Leave", &panel->transform()));
  }
  // Steps until the result is stored; false if that takes longer than `seconds`.
  bool bankAll(double seconds = 600) {
    for (int i = 0; i < seconds * 60; ++i) {
      world.step(kFrame);
      if (bank->saved) return true;
    }
    return false;
  }
  int lockedCount() {
    int n = 0;
    for (auto entry : upgradeManager::upgradeList) n += !prefs().hasKey(std::string(entry));
    return n;
  }
  engine::Prefs& prefs() { return world.prefs(); }

  engine::World world;
  engine::World::Scope scope;
  engine::SceneObject* panel = nullptr;
  Leveling* bank = nullptr;
};
}  // namespace

// Only the unbanked experience carries over an unlock, less the cost when it
// covers it; the cost rises by 15 per unlock of a visit, and an unlock needs
// the bar strictly above the cost.
TEST_F(ExperienceScreen, UnlocksOnePerCostPassedAndBanksTheRest) {
  struct Case {
    int unlocked, banked, unbanked;
    int unlocks, bankedAfter, nextLevelAfter;
  } cases[] = {
      {21, 0, 40, 1, 10, 45},    // cost 30; the bar refills 0 to 10
      {21, 5, 40, 1, 10, 45},    // the 5 banked before the unlock are dropped
      {21, 25, 10, 1, 10, 45},   // 10 does not cover 30, so all 10 carry on
      {21, 0, 30, 0, 30, 30},    // ending exactly at the cost unlocks nothing
      {21, 0, 100, 2, 25, 60},   // 30, then 45, then 25 left for a cost of 60
      {22, 0, 51, 1, 1, 65},     // a visit later the first cost is 50
      {25, 0, 60, 0, 60, 110},   // four unlocks more: the first costs 110
  };
  for (const Case& c : cases) {
    prefs().deleteAll();
    unlockEntries(prefs(), upgradeManager::kFirstUpgrade, upgradeManager::kWeaponUpgradeEnd);
    unlockEntries(prefs(), 0, c.unlocked - 21);  // the extra ones from the garage parts
    open(c.banked, c.unbanked);
    ASSERT_TRUE(bankAll()) << c.unbanked;
    EXPECT_EQ(bank->unlocks.size(), static_cast<size_t>(c.unlocks)) << c.banked << "+" << c.unbanked;
    EXPECT_EQ(prefs().getInt("BankedXP"), c.bankedAfter) << c.banked << "+" << c.unbanked;
    EXPECT_EQ(prefs().getInt("UnbankedXP", -1), 0);
    EXPECT_EQ(bank->nextLevel, c.nextLevelAfter);
    EXPECT_EQ(bank->progress->text, std::to_string(c.bankedAfter) + "/" + std::to_string(c.nextLevelAfter));
    for (const auto& name : bank->unlocks) EXPECT_EQ(prefs().getInt(name, -1), 0) << name;
    world.destroyNow(*panel);
  }
}

TEST_F(ExperienceScreen, ANewPlayersFortyPointsUnlockOneEntryWithinTheFirstFill) {
  open(0, 40);
  world.step(kFrame);
  EXPECT_EQ(bank->nextLevel, 30);
  EXPECT_EQ(bank->slider->maxValue, 30);
  EXPECT_FALSE(bank->button->activeFlag());
  world.run(2.0);
  EXPECT_TRUE(bank->unlocks.empty()) << "40 x 2/3 is not yet above 30";
  world.run(1.0);
  ASSERT_EQ(bank->unlocks.size(), 1u);
  const std::string unlocked = bank->unlocks[0];
  EXPECT_EQ(bank->text->text, unlocked + " Unlocked!\n");
  EXPECT_FALSE(prefs().hasKey(unlocked)) << "nothing is stored before the last fill ends";
  EXPECT_EQ(bank->slider->maxValue, 45);
  ASSERT_TRUE(bankAll());
  EXPECT_TRUE(bank->button->activeFlag());
  EXPECT_EQ(bank->slider->value(), 10);
  EXPECT_EQ(prefs().getInt(unlocked, -1), 0);
  EXPECT_EQ(lockedCount(), 34);
}

TEST_F(ExperienceScreen, TheBarFillsOverThreeSecondsAndTheResultIsStoredOnce) {
  open(0, 30);
  world.run(1.5);
  EXPECT_NEAR(bank->slider->value(), 15, 1);
  world.run(1.45);
  EXPECT_FALSE(bank->saved);
  EXPECT_FALSE(prefs().hasKey("BankedXP") && prefs().getInt("BankedXP") == 30);
  world.run(0.1);
  ASSERT_TRUE(bank->saved);
  EXPECT_EQ(prefs().getInt("BankedXP"), 30);
  // Experience earned later belongs to the next visit.
  prefs().setInt("UnbankedXP", 7);
  world.run(5);
  EXPECT_EQ(prefs().getInt("UnbankedXP"), 7);
  EXPECT_EQ(prefs().getInt("BankedXP"), 30);
}

TEST_F(ExperienceScreen, NothingToBankHidesTheScreenAndStoresNothing) {
  prefs().setInt("BankedXP", 12);
  openAsStored();  // "UnbankedXP" missing reads as 0
  world.run(5);
  EXPECT_FALSE(panel->activeFlag());
  EXPECT_FALSE(bank->saved);
  EXPECT_FALSE(prefs().hasKey("UnbankedXP"));
  EXPECT_EQ(prefs().getInt("BankedXP"), 12);
}

TEST_F(ExperienceScreen, LeavingBeforeTheLastFillEndsKeepsTheExperienceForNextTime) {
  open(0, 100);
  world.run(2);  // the first unlock came at 0.93 s, the second comes at 2.9 s
  ASSERT_EQ(bank->unlocks.size(), 1u);
  world.destroy(*panel);
  world.step(kFrame);
  EXPECT_EQ(prefs().getInt("UnbankedXP"), 100);
  EXPECT_EQ(lockedCount(), 35);
}

// Enough experience for the whole catalogue: every locked entry comes once,
// then the screen says so and the cost still rises.
TEST_F(ExperienceScreen, EveryEntryUnlocksExactlyOnceThenTheScreenSaysAllAreUnlocked) {
  open(0, 20000);
  ASSERT_TRUE(bankAll());
  std::set<std::string> distinct(bank->unlocks.begin(), bank->unlocks.end());
  EXPECT_EQ(bank->unlocks.size(), 35u);
  EXPECT_EQ(distinct.size(), 35u);
  EXPECT_EQ(lockedCount(), 0);
  EXPECT_EQ(bank->text->text, "All Upgrades Unlocked");
  EXPECT_GT(bank->nextLevel, 30 + 35 * 15) << "passing the cost with nothing left still raised it";
}

TEST_F(ExperienceScreen, TwoUnlocksAreListedInOrderOnTheirOwnLines) {
  open(0, 100);
  ASSERT_TRUE(bankAll());
  ASSERT_EQ(bank->unlocks.size(), 2u);
  EXPECT_EQ(bank->text->text, bank->unlocks[0] + " Unlocked!\n" + bank->unlocks[1] + " Unlocked!\n");
}

// Banked and unbanked amounts whose sum no int holds: the bar tops out at
// the largest amount, which buys the whole catalogue, and what is left to
// bank is never negative.
TEST_F(ExperienceScreen, AmountsTooLargeToAddUpStillBankEverythingAndNothingNegative) {
  constexpr int kMost = std::numeric_limits<int>::max();
  struct Case {
    int banked, unbanked;
  } cases[] = {{20, kMost - 10}, {kMost, kMost}};
  for (const Case& c : cases) {
    prefs().deleteAll();
    unlockEntries(prefs(), upgradeManager::kFirstUpgrade, upgradeManager::kWeaponUpgradeEnd);
    open(c.banked, c.unbanked);
    ASSERT_TRUE(bankAll()) << c.banked << "+" << c.unbanked;
    EXPECT_GE(prefs().getInt("BankedXP", -1), 0) << c.banked << "+" << c.unbanked;
    EXPECT_LE(prefs().getInt("BankedXP", -1), bank->nextLevel);
    EXPECT_EQ(prefs().getInt("UnbankedXP", -1), 0);
    EXPECT_EQ(lockedCount(), 0) << "enough to unlock everything";
    world.destroyNow(*panel);
  }
}
