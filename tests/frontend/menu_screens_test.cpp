// The menu's other screens as the scene builds them: the experience screen,
// the garage and the upgrade priorities.
#include <algorithm>
#include <functional>

#include "content/parts.h"
#include "garage/create_torvane.h"
#include "garage/part_card.h"
#include "garage/view_part.h"
#include "menu_fixture.h"
#include "progression/experience_bank.h"
#include "progression/upgrade_description.h"

namespace {
using garage::Part;

// Every lookup here searches the world again on each call, so a test can ask once more after a
// click instead of holding on to a pointer from before it.
class MenuScreens : public menu_test::Menu {
 protected:
  // The frame after the click lets the opened screen do its first work before a test reads it. A
  // refused click ends only this helper, not the calling test, because ASSERT_TRUE returns from
  // the function it stands in.
  void open(const engine::Ref<engine::Button>& control) {
    ASSERT_TRUE(control->click());
    world.step(menu_test::kFrame);
  }
  std::vector<garage::PartCard*> shownCards(Part category) {
    std::vector<garage::PartCard*> out;
    // Without the true that card() and entry() pass, the search leaves out inactive cards, so a
    // category with one unlocked part yields one card.
    for (auto* card : world.findAll<garage::PartCard>())
      if (card->partCategory == category) out.push_back(card);
    return out;
  }
  // Finds inactive cards too, which lets a test ask whether a locked part is hidden. An unknown id
  // gives nullptr, and most callers use the result unchecked, so the id must exist.
  garage::PartCard* card(const std::string& id) {
    for (auto* c : world.findAll<garage::PartCard>(true))
      if (c->id == id) return c;
    return nullptr;
  }
  progression::UpgradeDescription* entry(const std::string& name) {
    for (auto* e : world.findAll<progression::UpgradeDescription>(true))
      if (e->UpgradeName == name) return e;
    return nullptr;
  }
  // Lists the template names of the previewed torvane depth first, each parent before its
  // children. Index 0 is therefore the leg, and the weapon stands at 4 and 5. Without a preview
  // the list is empty, so a test that indexes it needs one built.
  std::vector<std::string> previewParts() {
    std::vector<std::string> out;
    auto* preview = garage::CreateTorvane::GetInstance();
    if (!preview || !preview->createdTorvane) return out;
    // The walk calls itself, which takes a named std::function captured by reference. Objects
    // without a template name are not listed, but their children are still visited.
    std::function<void(const engine::SceneObject&)> walk = [&](const engine::SceneObject& o) {
      if (!o.templateName().empty()) out.push_back(o.templateName());
      for (int i = 0; i < o.transform().childCount(); ++i) walk(o.transform().child(i).sceneObject());
    };
    walk(*preview->createdTorvane);
    return out;
  }
};
}  // namespace

// The defaults are stored before the screen prices its first unlock, even on
// a device whose store held nothing but experience.
TEST_F(MenuScreens, ExperienceIsBankedOnTheFirstVisitAtTheNewPlayersCost) {
  // 40 covers the first cost of 30 once and leaves 10, too little for another at that price, hence
  // the single unlock expected below.
  world.prefs().setInt("UnbankedXP", 40);
  startMenu();
  auto* bank = world.findFirst<progression::Leveling>();
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(bank->nextLevel, 30);
  world.run(6);
  ASSERT_TRUE(bank->saved);
  EXPECT_EQ(bank->unlocks.size(), 1u);
  auto* leave = bank->button->component<engine::Button>();
  ASSERT_TRUE(leave->click());
  EXPECT_FALSE(links().experiencePanel->activeFlag());
  // The fallback of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(stored().getInt("UnbankedXP", -1), 0);
}

TEST_F(MenuScreens, WithNothingToBankTheExperienceScreenNeverShows) {
  startMenu();
  EXPECT_FALSE(links().experiencePanel->activeFlag());
}

TEST_F(MenuScreens, AFirstGarageShowsTheFiveStartersChosen) {
  startMenu();
  open(links().garage);
  world.step(menu_test::kFrame);
  // Indexed by the value of Part, so the names must stay in the order of that enum: the weapon
  // comes before the back.
  const char* starters[] = {"Runner", "Windsor", "Copter", "Flash", "Lunch Box"};
  for (Part category : garage::kParts) {
    auto cards = shownCards(category);
    ASSERT_EQ(cards.size(), 1u) << garage::partName(category);
    EXPECT_EQ(cards[0]->id, starters[static_cast<int>(category)]);
    EXPECT_TRUE(cards[0]->selected->activeFlag());
  }
  // The tree order differs from the category order: the back part comes before the weapon, and the
  // one chosen weapon is mounted twice.
  EXPECT_EQ(previewParts(), (std::vector<std::string>{"Runner", "Windsor", "Copter", "Lunch Box", "Flash", "Flash"}));
}

TEST_F(MenuScreens, AnUnlockedPartCanBeChosenAndPreviewedInTheGarage) {
  // Having the key is what unlocks a part, so 0 is enough; Dash has no key and stays locked. The
  // keys are set before the menu starts.
  world.prefs().setInt("Trekker", 0);
  world.prefs().setInt("Ocean Wave", 0);
  startMenu();
  open(links().garage);
  ASSERT_TRUE(card("Trekker")->sceneObject().activeInTree());
  EXPECT_FALSE(card("Dash")->sceneObject().activeInTree()) << "still locked";
  ASSERT_TRUE(card("Trekker")->selectToggle()->click());
  // The choice is stored as the part's zero-based place in its category, written as a string:
  // Trekker follows Runner, so it is "1".
  EXPECT_EQ(stored().getString("ADD_activeLeg"), "1");
  EXPECT_EQ(previewParts()[0], "Trekker");
  EXPECT_FALSE(card("Runner")->selected->activeFlag());

  auto* look = card("Ocean Wave")->sceneObject().componentInTree<garage::viewPart>();
  ASSERT_NE(look, nullptr);
  ASSERT_TRUE(look->sceneObject().component<engine::Button>()->click());
  // Looking at a part changes the preview only. Index 4 is the first mounted weapon, while the
  // stored choice remains "0", the starter.
  EXPECT_EQ(previewParts()[4], "Ocean Wave");
  EXPECT_EQ(world.prefs().getString("ADD_activeWeapon"), "0");
  EXPECT_NE(look->preview->text.find("<size=16>weapon\nOcean Wave</size>"), std::string::npos) << look->preview->text;
  EXPECT_FALSE(look->cardPanel->activeFlag());
  // Closing has to undo the whole swap: card panel, main camera and navigation bar come back, and
  // the inventory camera and the close button go.
  ASSERT_TRUE(look->closeButton->component<engine::Button>()->click());
  EXPECT_TRUE(look->cardPanel->activeFlag());
  EXPECT_TRUE(look->MainCamera->activeFlag());
  EXPECT_TRUE(look->topNavBar->activeFlag());
  EXPECT_FALSE(look->inventoryCamera->activeFlag());
  EXPECT_FALSE(look->closeButton->activeFlag());
}

TEST_F(MenuScreens, ThePrioritiesListShowsUnlockedUpgradesAndMarksTheChosenOne) {
  world.prefs().setInt("Frenzy", 0);
  startMenu();
  open(links().priorities);
  // The 21 weapon upgrades that a first start stores, plus Frenzy.
  EXPECT_EQ(entry("Rocket")->total->text, "22 Upgrades Unlocked");
  EXPECT_FALSE(entry("Overburden")->sceneObject().activeInTree());
  ASSERT_TRUE(entry("Frenzy")->sceneObject().component<engine::Button>()->click());
  EXPECT_NE(entry("Frenzy")->text->text, "");
  EXPECT_EQ(entry("Frenzy")->toggleText->text, "Prioritize");
  ASSERT_TRUE(entry("Frenzy")->toggle->click());
  // An upgrade's key holds 0 while it is merely unlocked and 1 once it is prioritised.
  EXPECT_EQ(stored().getInt("Frenzy", -1), 1);
  EXPECT_TRUE(entry("Frenzy")->highlight->activeFlag());
}

// A weapon upgrade's entry tells the player the count it charges at.
TEST_F(MenuScreens, AChosenWeaponUpgradeTellsItsChargeOnThePanel) {
  // One case for each form of upgrade: plain, x3 and Split. The first start unlocks all three, so
  // nothing needs to be stored beforehand.
  const std::pair<const char*, const char*> cases[] = {
      {"Railgun", "Every 12 shots your weapons fire one railgun slug."},
      {"Plasma x3", "Every 46 shots your weapons fire three Plasma shots in a row."},
      {"Sonic Wave Split", "Every 61 shots your weapons fire a fan of three Sonic Wave shots."},
  };
  startMenu();
  open(links().priorities);
  for (auto [upgrade, text] : cases) {
    ASSERT_TRUE(entry(upgrade)->sceneObject().component<engine::Button>()->click()) << upgrade;
    EXPECT_EQ(entry(upgrade)->text->text, text);
  }
}

// Entries unlocked here and there in the catalogue still make one unbroken
// list: the shown ones stand one after another in catalogue order from the
// top of the priorities list; in a garage row every part has its card,
// locked or not, from the left.
TEST_F(MenuScreens, ShownEntriesStandTogetherInCatalogueOrderWhateverIsUnlocked) {
  using progression::upgradeManager;
  // Both places lie beyond the weapon upgrades, with locked entries between, and the lower one
  // comes first because the checks below expect that order.
  const std::string farUpgrades[] = {std::string(upgradeManager::upgradeList[45]), std::string(upgradeManager::upgradeList[52])};
  for (const std::string& name : farUpgrades) world.prefs().setInt(name, 0);
  const std::string farLeg(content::partTemplateNames(Part::leg)[3]);
  world.prefs().setInt(farLeg, 0);
  startMenu();

  open(links().priorities);
  world.step(menu_test::kFrame);
  std::vector<std::string> shown;
  std::vector<float> rows;
  // Going through the catalogue, not through the found objects, puts the names in catalogue order,
  // so the row heights can be checked against it.
  for (int i = upgradeManager::kFirstUpgrade; i < upgradeManager::kCatalogueSize; ++i) {
    auto* e = entry(std::string(upgradeManager::upgradeList[static_cast<size_t>(i)]));
    if (!e || !e->sceneObject().activeInTree()) continue;
    shown.push_back(e->UpgradeName);
    rows.push_back(e->sceneObject().component<engine::Button>()->rect.y);
  }
  ASSERT_EQ(shown.size(), 23u) << "the 21 weapon upgrades and the two far ones";
  EXPECT_EQ(shown[21], farUpgrades[0]);
  EXPECT_EQ(shown[22], farUpgrades[1]);
  // Rows are 56 apart: the first at 272, the second at 216, the last of the 23 at 272 - 56 * 22 =
  // -960. A gap kept for a locked entry would push the later rows lower.
  for (size_t k = 0; k < rows.size(); ++k) EXPECT_FLOAT_EQ(rows[k], 272 - 56 * static_cast<float>(k)) << shown[k];

  ASSERT_TRUE(links().closePriorities->click()) << "each screen stands alone: back to the menu first";
  open(links().garage);
  world.step(menu_test::kFrame);
  // In the garage a locked part shows a locked card in its place, so the row
  // keeps the catalogue's order: Runner, two locked legs, the far leg, one more locked.
  std::vector<std::pair<std::string, float>> legs;
  engine::Transform* row = links().garagePanel->transform().find("Cards/Card List/Card Rows/LEGS/Cards");
  ASSERT_NE(row, nullptr);
  for (int i = 0; i < row->childCount(); ++i) {
    engine::SceneObject& entry = row->child(i).sceneObject();
    // Inactive children are passed over: a locked part's own card stays inactive while its locked
    // card is shown.
    if (entry.activeInTree()) legs.emplace_back(entry.name(), entry.component<engine::Widget>()->rect.x);
  }
  // Five cards, 180 apart and centred on 0, run from -360 to 360.
  const std::vector<std::pair<std::string, float>> expected = {{"Card Runner", -360},
                                                               {"Locked Trekker", -180},
                                                               {"Locked Dash", 0},
                                                               {"Card " + farLeg, 180},
                                                               {"Locked Scott", 360}};
  EXPECT_EQ(legs, expected);
}
