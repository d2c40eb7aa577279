/*
 * Runs an entry of the priorities screen: on opening it hides itself or adds itself to a shared
 * count, and when chosen it takes over the shared toggle. A switch of the toggle then goes to
 * prioritize, which stores the mark, adjusts the count and refreshes the caption. The count and
 * the toggle's single listener live in the world, so the entries see the same values.
 */
#include "progression/upgrade_description.h"

#include "progression/priorities.h"
#include "progression/upgrade_manager.h"

namespace progression {

UpgradeDescription::Statics& UpgradeDescription::shared() { return world().statics<Statics>(); }

int UpgradeDescription::totalPriority() { return engine::World::currentOrDie().statics<Statics>().totalPriority; }

// Runs each time the screen opens, so the count is rebuilt from what is stored.
void UpgradeDescription::onEnabled() { startRoutine(countOnOpen()); }

engine::Routine UpgradeDescription::countOnOpen() {
  shared().totalPriority = 0;
  co_await engine::WaitForEndOfFrame();
  runState();
}

void UpgradeDescription::runState() {
  if (total) total->text = std::to_string(upgradeManager::populateUpgradePool(false)) + kCountSuffix;
  const engine::Prefs& prefs = world().prefs();
  if (!prefs.hasKey(UpgradeName)) {
    sceneObject().setActive(false);  // locked upgrades are not listed
    return;
  }
  // An entry without a highlight is left out of the count, even if its upgrade is stored as
  // prioritised.
  if (!highlight) return;
  highlight->setActive(isPrioritised(prefs, UpgradeName));
  if (highlight->activeInTree()) ++shared().totalPriority;
}

void UpgradeDescription::UpdateDescription() {
  if (text) text->text = Description;
  if (!toggle) return;
  // Untie the toggle from the entry chosen before, so that showing this
  // entry's state switches nothing.
  shared().toggleListener.reset();
  toggle->setIsOn(isPrioritised(world().prefs(), UpgradeName));
  // Holds a Ref and tests it, so a switch after this entry is gone does nothing.
  shared().toggleListener = toggle->valueChanged.subscribe([self = engine::Ref<UpgradeDescription>(this)](bool on) {
    if (self) self->prioritize(on);
  });
  // The listener was untied while the state was set, so the caption and usability need this
  // explicit refresh.
  toggleState();
}

void UpgradeDescription::toggleState() {
  if (!toggle) return;
  const bool on = toggle->isOn();
  const bool room = shared().totalPriority < kMaxPriorities;
  // A marked entry stays usable at the limit so that it can be unmarked. With 3 marked, it shows
  // "Unprioritize", while an unmarked one shows "Max Limit" and cannot be switched.
  toggle->usable = room || on;
  if (toggleText) toggleText->text = on ? kUnprioritize : (room ? kPrioritize : kMaxLimit);
}

void UpgradeDescription::prioritize(bool on) {
  engine::Prefs& prefs = world().prefs();
  storePriority(prefs, UpgradeName, on);
  prefs.save(&world().log());
  if (highlight) highlight->setActive(on);
  // Must come before toggleState, which compares this count with the limit.
  shared().totalPriority += on ? 1 : -1;
  toggleState();
}

}  // namespace progression
