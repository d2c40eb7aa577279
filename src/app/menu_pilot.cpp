/*
 * Works the menu by clicking its own buttons and toggles, first to leave the experience screen and
 * then to carry out the garage and priorities plan. Both entry points are meant to be called again
 * and again: one reports whether the screen is still in the way, the other whether the plan is
 * done. stage_ carries the progress of the plan from call to call.
 */
#include "app/menu_pilot.h"

#include "content/menu_scene.h"
#include "garage/part_card.h"
#include "progression/experience_bank.h"
#include "progression/upgrade_description.h"

namespace app {

namespace {
content::MenuLinks* menuLinks(engine::World& world) { return world.findFirst<content::MenuLinks>(); }

void press(const engine::Ref<engine::Button>& button) {
  if (button) button->click();
}

// pickParts tells a locked card from a missing one, so this search has to return hidden cards as
// well.
garage::PartCard* findCard(engine::World& world, garage::Part category, int value) {
  for (garage::PartCard* card : world.findAll<garage::PartCard>(true))
    if (card->partCategory == category && card->value == value) return card;
  return nullptr;
}

progression::UpgradeDescription* findEntry(engine::World& world, const std::string& name) {
  for (auto* entry : world.findAll<progression::UpgradeDescription>(true))
    if (entry->UpgradeName == name) return entry;
  return nullptr;
}
}  // namespace

bool MenuPilot::waitForExperienceScreen(engine::World& world) {
  content::MenuLinks* links = menuLinks(world);
  if (!links || !links->experiencePanel || !links->experiencePanel->activeInTree()) return false;
  auto* bank = links->experiencePanel->component<progression::Leveling>();
  // The button is looked up only once the bank reports its result as saved; until then the call
  // clicks nothing and returns true.
  auto* leave = bank && bank->saved && bank->button ? bank->button->component<engine::Button>() : nullptr;
  if (leave && leave->click()) {
    std::string unlocked;
    for (const std::string& name : bank->unlocks) unlocked += (unlocked.empty() ? "" : ", ") + name;
    world.log().info("experience banked: " + std::to_string(bank->lerpingXP) + " towards the next unlock; unlocked: " +
                     (unlocked.empty() ? "nothing" : unlocked));
  }
  // Read again after the click, so a screen that closed at once is reported as gone in this same
  // call.
  return links->experiencePanel->activeInTree();
}

// Each screen opens in one frame and is used in the next, once its cards and
// entries have looked at what is stored.
bool MenuPilot::carryOutPlan(engine::World& world) {
  content::MenuLinks* links = menuLinks(world);
  // Without the menu's links nothing is pressed and stage_ stays put, so a later call takes up the
  // same step.
  if (!links) return false;
  // The stages fall through unless a screen was just opened. A plan with both parts and priorities
  // takes three calls: the first opens the garage, the second picks the parts, closes it and opens
  // the priorities, the third picks those and returns true. An empty plan returns true in the
  // first call.
  if (stage_ == Stage::OpenGarage) {
    if (plan_.parts) {
      press(links->garage);
      stage_ = Stage::PickParts;
      return false;
    }
    stage_ = Stage::OpenPriorities;
  }
  if (stage_ == Stage::PickParts) {
    pickParts(world);
    press(links->closeGarage);
    stage_ = Stage::OpenPriorities;
  }
  if (stage_ == Stage::OpenPriorities) {
    if (!plan_.priorities.empty()) {
      press(links->priorities);
      stage_ = Stage::PickPriorities;
      return false;
    }
    stage_ = Stage::Done;
  }
  if (stage_ == Stage::PickPriorities) {
    pickPriorities(world);
    press(links->closePriorities);
    stage_ = Stage::Done;
  }
  return true;
}

// A locked part's card is hidden, so it cannot be chosen: the stored choice stays.
void MenuPilot::pickParts(engine::World& world) {
  for (garage::Part category : garage::kParts) {
    const int value = (*plan_.parts)[category];
    const std::string what = std::string(garage::partName(category)) + " " + std::to_string(value);
    garage::PartCard* card = findCard(world, category, value);
    if (!card) {
      // A part that does not exist refuses the plan and drops the categories after it, while a
      // locked one below is only passed over.
      refuse("--garage: the garage has no " + what);
      return;
    }
    if (!card->sceneObject().activeInTree()) {
      world.log().warning("--garage: " + what + " (" + card->id + ") is locked; the stored choice stays");
      continue;
    }
    engine::Toggle* select = card->selectToggle();
    if (select && select->isOn()) continue;  // already the chosen one
    if (select && select->click()) world.log().info("--garage: chose " + what + " (" + card->id + ")");
  }
}

// As a player would: choose the entry, then switch its toggle on.
void MenuPilot::pickPriorities(engine::World& world) {
  for (const std::string& name : plan_.priorities) {
    progression::UpgradeDescription* entry = findEntry(world, name);
    if (!entry) {
      refuse("--prioritise: the priorities list has no upgrade named \"" + name + "\"");
      return;
    }
    auto* choose = entry->sceneObject().component<engine::Button>();
    // The click doubles as the test for a lock: an entry whose button is missing or does not take
    // the click is reported as locked, and the next name is tried.
    if (!choose || !choose->click()) {
      world.log().warning("--prioritise: " + name + " is locked");
      continue;
    }
    // Checked before clicking, so a priority that is already on is not clicked a second time.
    if (entry->toggle && entry->toggle->isOn()) {
      world.log().info("--prioritise: " + name + " is already prioritised");
      continue;
    }
    // An entry without a toggle ends in the warning too, with the fixed text if it has no text of
    // its own.
    if (entry->toggle && entry->toggle->click())
      world.log().info("--prioritise: prioritised " + name);
    else
      world.log().warning("--prioritise: " + name + " not prioritised: " +
                          (entry->toggleText ? entry->toggleText->text : std::string("the toggle cannot be used")));
  }
}

}  // namespace app
