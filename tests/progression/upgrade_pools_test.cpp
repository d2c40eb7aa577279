/*
 * Checks how the unlock entries in a world's prefs become the two pools of upgrades and the count
 * that opens online play. The catalogue is one ordered list, parts first and then upgrades, and a
 * name in it is also its prefs key. populateUpgradePool walks the store of the world in scope,
 * returns how many entries are unlocked, and rebuilds upgradePool from the upgrades stored as int
 * 0 and priorityPool from those stored as int 1. The pool accessors show the last rebuild, so a
 * test stores its keys, populates, and only then looks at the pools.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/world.h"
#include "progression/upgrade_catalogue.h"
#include "progression/upgrade_manager.h"

using engine::World;
using progression::upgradeManager;

namespace {
using Names = std::vector<std::string>;

// Half-open range, so catalogue(20, 41) gives the 21 names at 20 to 40, in list order.
Names catalogue(int from, int to) {
  Names out;
  for (int i = from; i < to; ++i) out.emplace_back(upgradeManager::upgradeList[i]);
  return out;
}

// A device as the main menu leaves it on first start: the 21 weapon upgrades
// stored with 0 and nothing else.
class UpgradePools : public ::testing::Test {
 protected:
  UpgradePools() : scope(world) {
    for (const auto& name : catalogue(upgradeManager::kFirstUpgrade, upgradeManager::kWeaponUpgradeEnd))
      prefs().setInt(name, 0);
  }
  engine::Prefs& prefs() { return world.prefs(); }
  // The world must stay declared before the scope: members are built in this order, and the scope
  // is made from the world and goes away before it.
  World world;
  World::Scope scope;
};
}  // namespace

TEST(UpgradeCatalogue, HoldsTwentyPartsThenThirtySixUpgradesUnderDistinctNames) {
  const auto& list = upgradeManager::upgradeList;
  // A set drops repeats, so equal sizes mean no name occurs twice. Two entries with one name would
  // share one prefs key and unlock together.
  EXPECT_EQ(std::set<std::string_view>(list.begin(), list.end()).size(), list.size());
  EXPECT_EQ(list[0], "Trekker");
  EXPECT_EQ(list[19], "Heat");
  EXPECT_EQ(list[20], "Rocket");
  EXPECT_EQ(list[40], "Thunder Split");
  EXPECT_EQ(list[41], "Frenzy");
  EXPECT_EQ(list[55], "Overloaded");
}

// The order is the pools' order, and with it which upgrade a seeded draw grants.
TEST(UpgradeCatalogue, EveryEntryStandsInItsPlaceAndTheWeaponUpgradesStartEveryPlayer) {
  const std::string_view expected[] = {
      "Trekker", "Dash", "Bipod", "Scott", "Hawk", "Supress", "Count", "Ghilley", "Epoch", "Salamander", "Echo",
      "Hull", "Sandstorm", "Ocean Wave", "Shock Wave", "Ten Sun", "Square Box", "Equalizer", "PowerCase", "Heat",
      // the weapon upgrades, 20..40
      "Rocket", "Lightning", "Red Matter", "Sonic Wave", "Railgun", "Plasma", "Thunder", "Rocket x3", "Lightning x3",
      "Red Matter x3", "Sonic Wave x3", "Railgun x3", "Plasma x3", "Thunder x3", "Rocket Split", "Lightning Split",
      "Red Matter Split", "Sonic Wave Split", "Railgun Split", "Plasma Split", "Thunder Split",
      // the perks, 41..55
      "Frenzy", "Shield", "Edgy", "Defense", "Overclocked", "Focus", "Self Repair", "Master Reset", "Power Rerouting",
      "Goblin", "Troll", "Ogre", "Timed Contract", "Overburden", "Overloaded"};
  // Has to stop the test on a mismatch, because the loop below indexes both lists up to the length
  // of the expected one.
  ASSERT_EQ(upgradeManager::upgradeList.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(upgradeManager::upgradeList[i], expected[i]) << i;
  EXPECT_EQ(upgradeManager::kFirstUpgrade, 20);
  EXPECT_EQ(upgradeManager::kWeaponUpgradeEnd, 41);
  for (const progression::UpgradeRow& row : progression::UpgradeCatalogue::standard().rows()) {
    // Rows are looked up by name, so their own order does not matter here. A name that is not in
    // the list yields 56, past the starter range, and so passes only if its row is not a Starter.
    const auto at = std::find(std::begin(expected), std::end(expected), row.name) - std::begin(expected);
    EXPECT_EQ(row.pool == progression::UpgradePool::Starter, at >= 20 && at < 41) << row.name;
  }
}

TEST_F(UpgradePools, NewPlayerHasTheWeaponUpgradesUnprioritisedAndStaysOffline) {
  // With no part stored, the flag must change neither the count nor the pools.
  for (bool withSkin : {true, false}) {
    EXPECT_EQ(upgradeManager::populateUpgradePool(withSkin), 21) << "withSkin " << withSkin;
    EXPECT_EQ(upgradeManager::upgradePool(), catalogue(20, 41));
    EXPECT_TRUE(upgradeManager::priorityPool().empty());
  }
  // 21 is not above 24: the match is played offline and the tutorial comes first.
  EXPECT_LE(upgradeManager::populateUpgradePool(true), 24);
  EXPECT_FALSE(upgradeManager::unlocksOnlinePlay(upgradeManager::populateUpgradePool(true)));
}

TEST_F(UpgradePools, GaragePartsCountOnlyWithSkins) {
  prefs().setInt("Trekker", 0);
  prefs().setInt("Ocean Wave", 0);
  prefs().setString("Heat", "");  // the value of a part key is never read
  // The 21 weapon upgrades and three parts make 24; without skins the parts drop out and 21
  // remain.
  EXPECT_EQ(upgradeManager::populateUpgradePool(true), 24);
  EXPECT_FALSE(upgradeManager::unlocksOnlinePlay(24)) << "one short of online play";
  EXPECT_EQ(upgradeManager::populateUpgradePool(false), 21);
  EXPECT_EQ(upgradeManager::upgradePool().size(), 21u) << "parts never join a pool";
}

TEST_F(UpgradePools, FourUnlocksOfAnyKindAllowOnlinePlay) {
  prefs().setInt("Dash", 0);
  prefs().setInt("Square Box", 0);
  prefs().setInt("Frenzy", 0);
  prefs().setInt("Goblin", 1);
  // 21 weapon upgrades, two parts and two perks make 25, the first count that passes. Goblin
  // counts although its 1 puts it in the priority pool. Without the parts 23 are left.
  EXPECT_EQ(upgradeManager::populateUpgradePool(true), 25);
  EXPECT_TRUE(upgradeManager::unlocksOnlinePlay(25));
  EXPECT_EQ(upgradeManager::populateUpgradePool(false), 23);
}

// Only the two values the game writes place an upgrade in a pool; any other
// stored value still counts as unlocked.
TEST_F(UpgradePools, StoredValueDecidesThePool) {
  struct Case {
    const char* what;
    void (*store)(engine::Prefs&);
    bool inUpgradePool, inPriorityPool;
  } cases[] = {
      {"int 0", [](engine::Prefs& p) { p.setInt("Overburden", 0); }, true, false},
      {"int 1", [](engine::Prefs& p) { p.setInt("Overburden", 1); }, false, true},
      {"int 2", [](engine::Prefs& p) { p.setInt("Overburden", 2); }, false, false},
      {"int -1", [](engine::Prefs& p) { p.setInt("Overburden", -1); }, false, false},
      {"float 1", [](engine::Prefs& p) { p.setFloat("Overburden", 1.0f); }, false, false},
      {"text 1", [](engine::Prefs& p) { p.setString("Overburden", "1"); }, false, false},
  };
  auto holds = [](const Names& pool, const std::string& name) {
    return std::find(pool.begin(), pool.end(), name) != pool.end();
  };
  for (const auto& c : cases) {
    // Each case overwrites the same key, so the count stays at 21 + 1 = 22 throughout, even when
    // the value puts the name in neither pool.
    c.store(prefs());
    EXPECT_EQ(upgradeManager::populateUpgradePool(false), 22) << c.what;
    EXPECT_EQ(holds(upgradeManager::upgradePool(), "Overburden"), c.inUpgradePool) << c.what;
    EXPECT_EQ(holds(upgradeManager::priorityPool(), "Overburden"), c.inPriorityPool) << c.what;
  }
}

TEST_F(UpgradePools, PoolsKeepCatalogueOrderWhateverTheStoreOrder) {
  prefs().setInt("Rocket", 1);
  prefs().setInt("Overloaded", 1);
  prefs().setInt("Edgy", 1);
  prefs().setInt("Plasma", 1);
  upgradeManager::populateUpgradePool(true);
  // Stored as Rocket, Overloaded, Edgy, Plasma, but listed by catalogue place: 20, 25, 43, 55.
  // Rocket has left the ordinary pool, which therefore starts at Lightning.
  EXPECT_EQ(upgradeManager::priorityPool(), (Names{"Rocket", "Plasma", "Edgy", "Overloaded"}));
  EXPECT_EQ(upgradeManager::upgradePool().front(), "Lightning");
}

TEST_F(UpgradePools, KeysAreExactAndCaseSensitive) {
  prefs().setInt("frenzy", 0);
  prefs().setInt("Self Repair ", 0);
  prefs().setInt("ocean wave", 0);
  prefs().setInt("Self Repair", 0);
  // Of the four keys only the last matches a catalogue name exactly, hence 21 + 1. It comes last
  // in the pool because perks follow the weapon upgrades.
  EXPECT_EQ(upgradeManager::populateUpgradePool(true), 22);
  EXPECT_EQ(upgradeManager::upgradePool().back(), "Self Repair");
}

// A grant removes what it draws; the rebuild at the next match start restores
// the pools instead of adding a second copy of each name.
TEST_F(UpgradePools, RebuildReplacesThePools) {
  prefs().setInt("Shield", 1);
  upgradeManager::populateUpgradePool(true);
  // The accessors hand out the pools themselves, so this erase and the clear below change what the
  // next rebuild has to replace.
  upgradeManager::upgradePool().erase(upgradeManager::upgradePool().begin());
  upgradeManager::priorityPool().clear();
  upgradeManager::populateUpgradePool(true);
  EXPECT_EQ(upgradeManager::upgradePool(), catalogue(20, 41));
  EXPECT_EQ(upgradeManager::priorityPool(), Names{"Shield"});
}

TEST_F(UpgradePools, AnEmptyStoreUnlocksNothing) {
  // Also removes the 21 weapon upgrades the fixture stored.
  prefs().deleteAll();
  EXPECT_EQ(upgradeManager::populateUpgradePool(true), 0);
  EXPECT_TRUE(upgradeManager::upgradePool().empty());
  EXPECT_TRUE(upgradeManager::priorityPool().empty());
}

TEST_F(UpgradePools, EveryEntryUnlockedCountsTheWholeCatalogue) {
  for (const auto& name : catalogue(0, upgradeManager::kCatalogueSize)) prefs().setInt(name, 0);
  // 20 parts and 36 upgrades; without skins just the 36 count, and they are also the whole pool.
  EXPECT_EQ(upgradeManager::populateUpgradePool(true), 56);
  EXPECT_EQ(upgradeManager::populateUpgradePool(false), 36);
  EXPECT_EQ(upgradeManager::upgradePool(), catalogue(20, 56));
}

// Each peer draws from its own device's pools.
TEST(UpgradePoolsPerPeer, EachWorldHasItsOwnPools) {
  // No fixture here, so each store holds a single entry and each pool at most one name.
  World a, b;
  a.prefs().setInt("Rocket", 0);
  b.prefs().setInt("Thunder", 1);
  { World::Scope in(a); upgradeManager::populateUpgradePool(true); }
  { World::Scope in(b); upgradeManager::populateUpgradePool(true); }
  World::Scope in(a);
  EXPECT_EQ(upgradeManager::upgradePool(), Names{"Rocket"});
  EXPECT_TRUE(upgradeManager::priorityPool().empty());
  // The newer scope takes over while the first is still open, so the same static calls now answer
  // for the second world.
  World::Scope inB(b);
  EXPECT_TRUE(upgradeManager::upgradePool().empty());
  EXPECT_EQ(upgradeManager::priorityPool(), Names{"Thunder"});
}
