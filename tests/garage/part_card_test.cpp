/*
 * Tests the garage's part cards against a real world, its prefs and the machine preview. The
 * fixture registers small part templates, makes a turntable with the preview, and builds one row
 * of two cards per category under an inactive panel. A test writes prefs first and then calls
 * open(), because the cards read those values when the panel wakes them. Clicks go through a
 * card's toggle; their effect is read back from the stored keys, from the cards' markers and from
 * the parts hanging on the turntable.
 */
#include <gtest/gtest.h>

#include "garage/create_torvane.h"
#include "garage/part_card.h"
#include "garage/view_part.h"
#include "part_fixture.h"

using engine::SceneObject;
using engine::World;
using garage::Part;
using garage::PartCard;

namespace {
constexpr double kFrame = engine::Time::kFixedFrame;

// A garage with two cards per category, values 0 and 1 of the test parts: the
// first a starter (its key "starter-<category>"), the second unlocked by the
// key "unlock-<category>"; the second weapon card needs no unlock at all.
class Garage : public ::testing::Test {
 protected:
  Garage() : scope(world) {
    lists = garage_test::registerTestParts(world);
    auto& turntable = world.createObject("Turntable");
    preview = &turntable.addComponent<garage::CreateTorvane>();
    // The cast assigns only the PartLists base of the preview, so its own fields, such as the
    // machine shown, are left as they are.
    static_cast<garage::PartLists&>(*preview) = lists;
    panel = &world.createObject("Garage");
    // The panel must be inactive before any card is added below it; otherwise the cards would wake
    // before a test has set its prefs.
    panel->setActive(false);
    for (Part category : garage::kParts) {
      std::string name(garage::partName(category));
      world.prefs().setString("starter-" + name, "");
      auto& row = world.createObject("Row " + name, &panel->transform());
      // The group has to exist before addCard runs, since each select toggle looks it up on the
      // row to join it.
      row.addComponent<engine::ChoiceGroup>();
      for (int value = 0; value < 2; ++value) addCard(row, category, value);
    }
  }
  void addCard(SceneObject& row, Part category, int value) {
    std::string name(garage::partName(category));
    auto& object = world.createObject(name + std::to_string(value), &row.transform());
    auto& face = world.createObject("Face", &object.transform());
    world.createObject("Frame", &face.transform());
    // This text reappears in the preview caption, for example "Part leg1" for the leg card with
    // value 1.
    world.createObject("Name", &face.transform()).addComponent<engine::Text>().text = "Part " + name + std::to_string(value);
    auto& select = world.createObject("Select", &object.transform());
    // Both the select control and the marker start hidden, so finding one active later means that
    // the card switched it on.
    select.setActive(false);
    select.addComponent<engine::Toggle>().setGroup(row.component<engine::ChoiceGroup>());
    auto& marker = world.createObject("Selected", &object.transform());
    marker.setActive(false);
    auto& card = object.addComponent<PartCard>();
    card.partCategory = category;
    card.value = value;
    card.id = (value == 0 ? "starter-" : "unlock-") + name;
    // True for one card only, weapon 1. It shows without the key "unlock-weapon" being stored.
    card.alwaysAvailable = category == Part::weapon && value == 1;
    card.selectButton = engine::Ref<SceneObject>(select);
    card.selected = engine::Ref<SceneObject>(marker);
    cards[{category, value}] = &card;
  }
  // Wakes the cards and runs one fixed frame, so that tests see the state after the cards' first
  // update. Prefs a card should find on waking must be stored before this call.
  void open() {
    panel->setActive(true);
    world.step(kFrame);
  }
  PartCard& card(Part category, int value) { return *cards.at({category, value}); }
  bool chosen(Part category, int value) { return card(category, value).selected->activeFlag(); }
  bool shown(Part category, int value) { return card(category, value).sceneObject().activeFlag(); }
  bool click(Part category, int value) { return card(category, value).selectToggle()->click(); }
  // The machine's root is its leg part, and partsUnder lists only what lies below the object it is
  // given. Starting from the leg's parent, the turntable, keeps the leg in the list.
  std::vector<std::string> previewParts() { return garage_test::partsUnder(*preview->createdTorvane->parentObject()); }

  // Members are built in the order declared, so the world must stand before the scope that refers
  // to it, and it is destroyed after that scope.
  World world;
  World::Scope scope;
  garage::PartLists lists;
  garage::CreateTorvane* preview = nullptr;
  SceneObject* panel = nullptr;
  // Plain pointers that do not own the cards: they dangle once the panel above the cards is
  // destroyed.
  std::map<std::pair<Part, int>, PartCard*> cards;
};
}  // namespace

TEST_F(Garage, AtFirstOnlyStartersAndCardsWithoutUnlockShowAndPartZeroIsChosen) {
  for (Part p : garage::kParts) world.prefs().setString(garage::activePartKey(p), "0");
  open();
  for (Part p : garage::kParts) {
    SCOPED_TRACE(std::string(garage::partName(p)));
    EXPECT_TRUE(shown(p, 0));
    // Card 1 has no unlock key here, so just the weapon row shows two cards.
    EXPECT_EQ(shown(p, 1), p == Part::weapon);
    EXPECT_TRUE(chosen(p, 0));
    EXPECT_FALSE(card(p, 0).selectButton->activeFlag()) << "the chosen card's select control hides";
  }
  EXPECT_TRUE(card(Part::weapon, 1).selectButton->activeFlag());
  // The order is depth first, not tuple order: back comes before weapon. The single weapon choice
  // appears twice because the machine carries two weapon parts.
  EXPECT_EQ(previewParts(), (std::vector<std::string>{"leg0", "shoulder0", "cockpit0", "back0", "weapon0", "weapon0"}));
}

TEST_F(Garage, ALockedPartCannotBeChosenUntilItIsUnlocked) {
  open();
  EXPECT_FALSE(click(Part::leg, 1));
  // The fallback "none" tells a missing key from a stored one: neither opening the garage nor the
  // refused click wrote a choice.
  EXPECT_EQ(world.prefs().getString("ADD_activeLeg", "none"), "none");
  // The value 0 is enough to unlock the part.
  world.prefs().setInt("unlock-leg", 0);  // banked on the experience screen
  // Destroyed at once rather than at the end of a frame, so no old card is left when the new panel
  // is built.
  world.destroyNow(*panel);
  // The stored pointers refer to the cards just destroyed and must go before addCard fills the map
  // again.
  cards.clear();
  panel = &world.createObject("Garage");
  panel->setActive(false);  // the cards wake when it opens, with their values set
  auto& row = world.createObject("Row leg", &panel->transform());
  row.addComponent<engine::ChoiceGroup>();
  addCard(row, Part::leg, 0);
  addCard(row, Part::leg, 1);
  open();
  EXPECT_TRUE(shown(Part::leg, 1)) << "the next garage shows it";
  EXPECT_TRUE(click(Part::leg, 1));
  EXPECT_EQ(world.prefs().getString("ADD_activeLeg"), "1");
}

// Each category's choice lands in its own key, and the preview is rebuilt
// from all five stored choices.
TEST_F(Garage, ChoosingACardStoresItsCategorysKeyAndUnmarksTheOtherCard) {
  const std::pair<Part, std::string> keys[] = {{Part::leg, "ADD_activeLeg"},         {Part::shoulder, "ADD_activeShoulder"},
                                               {Part::cockpit, "ADD_activeCockpit"}, {Part::weapon, "ADD_activeWeapon"},
                                               {Part::back, "ADD_activeBack"}};
  for (Part p : garage::kParts) {
    world.prefs().setString(garage::activePartKey(p), "0");
    world.prefs().setInt("unlock-" + std::string(garage::partName(p)), 0);
  }
  open();
  for (const auto& [part, key] : keys) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(click(part, 1));
    EXPECT_EQ(world.prefs().getString(key), "1");
    EXPECT_TRUE(chosen(part, 1));
    EXPECT_FALSE(chosen(part, 0));
    // The card that lost the choice gets its select control back with the toggle off, so it can be
    // clicked again.
    EXPECT_TRUE(card(part, 0).selectButton->activeFlag());
    EXPECT_FALSE(card(part, 0).selectToggle()->isOn());
  }
  world.prefs().setString("ADD_activeWeapon", "0");
  ASSERT_TRUE(click(Part::weapon, 0));
  // The other four categories still hold the "1" stored in the loop, so a weapon click rebuilds
  // the whole machine and not just the weapon.
  EXPECT_EQ(previewParts(), (std::vector<std::string>{"leg1", "shoulder1", "cockpit1", "back1", "weapon0", "weapon0"}));
  ASSERT_TRUE(click(Part::weapon, 1));
  EXPECT_EQ(previewParts(), (std::vector<std::string>{"leg1", "shoulder1", "cockpit1", "back1", "weapon1", "weapon1"}));
}

TEST_F(Garage, AChoiceStoredAsOtherTextMarksNoCardButStillBuilds) {
  for (Part p : garage::kParts) world.prefs().setString(garage::activePartKey(p), "0");
  // The cards compare the stored text with their value, and "01" equals neither "0" nor "1". The
  // builder parses it as a decimal number and gets 1, hence cockpit1 below.
  world.prefs().setString("ADD_activeCockpit", "01");
  // Unlocked so that card 1 is available, and its missing marker can only come from the stored
  // text.
  world.prefs().setInt("unlock-cockpit", 0);
  open();
  EXPECT_FALSE(chosen(Part::cockpit, 0));
  EXPECT_FALSE(chosen(Part::cockpit, 1));
  EXPECT_EQ(world.prefs().getString("ADD_activeCockpit"), "01") << "the stored value stays";
  EXPECT_EQ(previewParts()[2], "cockpit1");
}

TEST_F(Garage, PreviewingShowsThePartWithoutChoosingItAndCaptionsIt) {
  for (Part p : garage::kParts) world.prefs().setString(garage::activePartKey(p), "0");
  world.prefs().setInt("unlock-leg", 0);
  auto& nav = world.createObject("Top Nav Bar");
  auto& mainCamera = world.createObject("Main Camera");
  auto& garageCamera = world.createObject("Garage Camera");
  // The garage camera and the close button start inactive, the reverse of what view() should
  // leave, so the checks at the end prove a change.
  garageCamera.setActive(false);
  auto& close = world.createObject("Close Preview");
  close.setActive(false);
  auto& caption = world.createObject("Caption").addComponent<engine::Text>();
  auto& control = card(Part::leg, 1).sceneObject().addComponent<garage::viewPart>();
  control.partCard = &card(Part::leg, 1);
  control.topNavBar = &nav;
  control.cardPanel = panel;
  control.MainCamera = &mainCamera;
  control.inventoryCamera = &garageCamera;
  control.closeButton = &close;
  control.preview = &caption;
  open();
  control.view();
  EXPECT_EQ(previewParts()[0], "leg1");
  // The preview shows leg1 while the stored choice stays at 0, so previewing has not selected the
  // part.
  EXPECT_EQ(world.prefs().getString("ADD_activeLeg"), "0");
  EXPECT_EQ(caption.text,
            "Preview\n<size=11>Cosmetics only / Does not affect gameplay</size>\n\n<size=16>leg\nPart leg1</size>");
  EXPECT_FALSE(panel->activeFlag());
  EXPECT_FALSE(mainCamera.activeFlag());
  EXPECT_FALSE(nav.activeFlag());
  EXPECT_TRUE(garageCamera.activeFlag());
  EXPECT_TRUE(close.activeFlag());
}
