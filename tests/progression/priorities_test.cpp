/*
 * Drives the priorities screen through a whole menu panel and then checks what the level-up draw
 * makes of the marks it stores. A fixture builds one entry per upgrade around a single shared
 * toggle, and its helpers open the panel, choose an entry and read the saved file back. State
 * travels from the stored keys into the entries and a shared count when the panel opens, and from
 * a toggle click back into the store. An entry therefore has to be chosen after opening and before
 * clicking. The last test leaves the screen out: it stores marks directly, builds the pools from
 * them and draws until nothing is left.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/scratch_folder.h"
#include "engine/world.h"
#include "progression/level_grants.h"
#include "progression/priorities.h"
#include "progression/upgrade_description.h"
#include "progression/upgrade_manager.h"

using progression::UpgradeDescription;
using progression::upgradeManager;

namespace {
constexpr double kFrame = engine::Time::kFixedFrame;

// A priorities screen as the menu has it: one entry per upgrade, one shared
// description panel with its toggle, on a device whose store is a file.
class PrioritiesScreen : public ::testing::Test {
 protected:
  PrioritiesScreen() : scope(world) {
    // The file-backed store goes in before the first key is written, because keys written earlier
    // would sit in the store this replaces.
    world.setPrefs(engine::Prefs(dir.file("prefs.json")));
    for (int i = upgradeManager::kFirstUpgrade; i < upgradeManager::kWeaponUpgradeEnd; ++i)
      prefs().setInt(std::string(upgradeManager::upgradeList[i]), 0);
    panel = &world.createObject("Priorities");
    // The panel stays off while the entries are built, so they first become active in open(), with
    // all their references already set.
    panel->setActive(false);
    auto& shared = world.createObject("Description", &panel->transform());
    description = &shared.addComponent<engine::Text>();
    count = &shared.addComponent<engine::Text>();
    toggle = &world.createObject("Toggle", &shared.transform()).addComponent<engine::Toggle>();
    caption = &world.createObject("Caption", &toggle->transform()).addComponent<engine::Text>();
    // This range runs past the weapon upgrades to the end of the catalogue, so the panel also
    // holds entries for upgrades whose keys are not stored, such as "Frenzy".
    for (int i = upgradeManager::kFirstUpgrade; i < upgradeManager::kCatalogueSize; ++i) addEntry(upgradeManager::upgradeList[i]);
  }
  // Entries share the count, description, toggle and caption, and each gets only its own
  // highlight. That sharing is why choosing an entry must rewire the toggle.
  void addEntry(std::string_view name) {
    auto& object = world.createObject("Entry " + std::string(name), &panel->transform());
    auto& entry = object.addComponent<UpgradeDescription>();
    entry.UpgradeName = std::string(name);
    entry.Description = "What " + std::string(name) + " does";
    entry.total = count;
    entry.text = description;
    entry.toggle = toggle;
    entry.toggleText = caption;
    entry.highlight = engine::Ref<engine::SceneObject>(world.createObject("Highlight", &object.transform()));
    entries[entry.UpgradeName] = &entry;
  }
  void open() {
    panel->setActive(true);
    // One frame lets the newly shown entries read the store and build the priority count before a
    // test looks at them.
    world.step(kFrame);
  }
  void close() { panel->setActive(false); }
  void choose(const std::string& name) { entries.at(name)->UpdateDescription(); }
  bool marked(const std::string& name) { return entries.at(name)->highlight->activeInTree(); }
  // Reads through a second store loaded from the same file, so it sees only what was really saved,
  // not what the world holds in memory. A key missing from the file gives -1, which differs from
  // both stored values, 0 and 1.
  int stored(const std::string& name) {
    engine::Prefs saved(dir.file("prefs.json"));
    engine::Log log;
    saved.load(log);
    return saved.getInt(name, -1);
  }
  engine::Prefs& prefs() { return world.prefs(); }

  // Declared before the world because members are destroyed in reverse order: the folder holding
  // the store's file has to outlive the world that uses it.
  test_support::ScratchFolder dir;
  engine::World world;
  engine::World::Scope scope;
  engine::SceneObject* panel = nullptr;
  engine::Text *description = nullptr, *count = nullptr, *caption = nullptr;
  engine::Toggle* toggle = nullptr;
  // The pointers are borrowed; the world owns the entries.
  std::map<std::string, UpgradeDescription*> entries;
};
}  // namespace

// Three marks are the limit. With three stored, "Thunder" shows "Max Limit" and the toggle is
// unusable, while "Plasma", itself one of the three, can still be switched off.
TEST_F(PrioritiesScreen, TheToggleCaptionFollowsTheCountAndTheChosenEntry) {
  struct Case {
    std::vector<std::string> prioritised;
    std::string chosen;
    std::string caption;
    bool usable;
    bool on;
  } cases[] = {
      {{}, "Rocket", "Prioritize", true, false},
      {{"Rocket"}, "Rocket", "Unprioritize", true, true},
      {{"Rocket", "Plasma"}, "Thunder", "Prioritize", true, false},
      {{"Rocket", "Plasma", "Railgun"}, "Thunder", "Max Limit", false, false},
      {{"Rocket", "Plasma", "Railgun"}, "Plasma", "Unprioritize", true, true},
  };
  for (const Case& c : cases) {
    // The same panel serves all the cases, so the marks of the previous one are put back to 0
    // before this one's are written.
    for (int i = upgradeManager::kFirstUpgrade; i < upgradeManager::kWeaponUpgradeEnd; ++i)
      prefs().setInt(std::string(upgradeManager::upgradeList[i]), 0);
    for (const auto& name : c.prioritised) prefs().setInt(name, 1);
    open();
    choose(c.chosen);
    EXPECT_EQ(UpgradeDescription::totalPriority(), static_cast<int>(c.prioritised.size())) << c.chosen;
    EXPECT_EQ(caption->text, c.caption) << c.chosen << " with " << c.prioritised.size() << " prioritised";
    EXPECT_EQ(toggle->usable, c.usable) << c.chosen;
    EXPECT_EQ(toggle->isOn(), c.on) << c.chosen;
    EXPECT_EQ(description->text, "What " + c.chosen + " does");
    close();
  }
}

TEST_F(PrioritiesScreen, SwitchingOnStoresAtOnceMarksTheEntryAndFillsTheLastPlace) {
  prefs().setInt("Rocket", 1);
  prefs().setInt("Plasma", 1);
  open();
  // The click acts for the chosen entry, so this has to come first. With two marks stored,
  // "Thunder" takes the third and last place.
  choose("Thunder");
  ASSERT_TRUE(toggle->click());
  EXPECT_EQ(stored("Thunder"), 1) << "written to the file at once";
  EXPECT_TRUE(marked("Thunder"));
  EXPECT_EQ(UpgradeDescription::totalPriority(), 3);
  EXPECT_EQ(caption->text, "Unprioritize");
  choose("Lightning");
  EXPECT_EQ(caption->text, "Max Limit");
  EXPECT_FALSE(toggle->click()) << "a fourth cannot be marked";
  // The stored 0 shows that the refused click changed nothing.
  EXPECT_EQ(prefs().getInt("Lightning"), 0);
}

TEST_F(PrioritiesScreen, SwitchingOffStoresZeroAndFreesAPlace) {
  for (const char* name : {"Rocket", "Plasma", "Railgun"}) prefs().setInt(name, 1);
  open();
  choose("Plasma");
  ASSERT_TRUE(toggle->click());
  EXPECT_EQ(stored("Plasma"), 0);
  EXPECT_FALSE(marked("Plasma"));
  EXPECT_EQ(UpgradeDescription::totalPriority(), 2);
  // With "Plasma" off, two marks remain, so an unmarked entry is offered a place again.
  choose("Thunder");
  EXPECT_EQ(caption->text, "Prioritize");
  EXPECT_TRUE(toggle->usable);
}

// The shared toggle answers only to the entry chosen last.
TEST_F(PrioritiesScreen, TheToggleIsTiedToTheLastChosenEntryOnly) {
  prefs().setInt("Rocket", 1);
  open();
  choose("Rocket");
  choose("Thunder");  // switches the toggle off for Thunder; Rocket must not hear it
  EXPECT_EQ(prefs().getInt("Rocket"), 1);
  toggle->click();
  EXPECT_EQ(prefs().getInt("Thunder"), 1);
  EXPECT_EQ(prefs().getInt("Rocket"), 1);
  // "Rocket" from the store plus "Thunder" from the click make 2. Had "Rocket" heard the toggle go
  // off for "Thunder", its mark would have been lost.
  EXPECT_EQ(UpgradeDescription::totalPriority(), 2);
}

TEST_F(PrioritiesScreen, LockedUpgradesAreHiddenAndTheCountLeavesPartsOut) {
  for (const char* part : {"Trekker", "Hawk", "Epoch", "Heat"}) prefs().setInt(part, 0);
  open();
  // The four parts have stored keys too, so counting every key would give 25.
  EXPECT_EQ(count->text, "21 Upgrades Unlocked");
  EXPECT_FALSE(entries.at("Frenzy")->sceneObject().activeInTree());
  EXPECT_TRUE(entries.at("Thunder Split")->sceneObject().activeInTree());
  prefs().setInt("Frenzy", 0);  // unlocked after its entry hid itself: listed from the next menu on
  close();
  open();
  // The count is read from the store again at each opening, so it includes "Frenzy", although its
  // entry, once hidden, does not come back with the panel.
  EXPECT_EQ(count->text, "22 Upgrades Unlocked");
  EXPECT_FALSE(entries.at("Frenzy")->sceneObject().activeInTree());
  EXPECT_EQ(UpgradeDescription::totalPriority(), 0);
}

TEST_F(PrioritiesScreen, ReopeningRebuildsTheCountFromWhatIsStored) {
  prefs().setInt("Rocket", 1);
  open();
  choose("Plasma");
  toggle->click();
  close();
  prefs().setInt("Rocket", 0);  // changed behind the screen's back
  open();
  // Two marks were counted before closing. Only "Plasma" is still stored as 1, so a count carried
  // over from the first opening would be too high.
  EXPECT_EQ(UpgradeDescription::totalPriority(), 1);
  EXPECT_FALSE(marked("Rocket"));
  EXPECT_TRUE(marked("Plasma"));
}

// What the level-up grants of a match draw, after the pools are rebuilt at its start.
TEST(GrantDraw, PrioritisedUpgradesComeFirstAndNoUpgradeTwice) {
  engine::World world;
  // The pools belong to the world in scope, so this has to be in force before they are built or
  // drawn from.
  engine::World::Scope in(world);
  for (int i = upgradeManager::kFirstUpgrade; i < upgradeManager::kWeaponUpgradeEnd; ++i)
    world.prefs().setInt(std::string(upgradeManager::upgradeList[i]), 0);
  // "Frenzy" is not among the 21 weapon upgrades and adds a key; the other two only change from 0
  // to 1. That makes 22 unlocked: 3 marked and 19 not.
  for (const char* name : {"Railgun x3", "Frenzy", "Sonic Wave"}) world.prefs().setInt(name, 1);
  upgradeManager::populateUpgradePool(true);
  std::set<std::string> first, all;
  // The order within a pool is random, so the first three draws are compared as a set. The result
  // is dereferenced unchecked, which relies on three marked names being in the pool.
  for (int i = 0; i < 3; ++i) first.insert(*progression::drawUpgrade(world.random()));
  EXPECT_EQ(first, (std::set<std::string>{"Railgun x3", "Frenzy", "Sonic Wave"}));
  all = first;
  // An empty result ends the loop, so it finishes only because each draw takes its name out of the
  // pool.
  while (auto next = progression::drawUpgrade(world.random())) {
    EXPECT_TRUE(all.insert(*next).second) << *next << " drawn twice";
    EXPECT_EQ(world.prefs().getInt(*next), 0) << "after the marked ones, the others";
  }
  EXPECT_EQ(all.size(), 22u);
  EXPECT_FALSE(progression::drawUpgrade(world.random()));
}
