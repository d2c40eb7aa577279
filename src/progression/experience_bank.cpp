#include "progression/experience_bank.h"

#include <algorithm>
#include <limits>

#include "connection/keys.h"
#include "progression/upgrade_manager.h"

namespace progression {

using connection::PrefsKeys;

void Leveling::onStart() {
  const int unlocked = upgradeManager::populateUpgradePool(true);
  nextLevel = unlocked * kCostPerUnlockedEntry - kCostOffset;
  setBarMaximum();
  if (button) button->setActive(false);
  const engine::Prefs& prefs = world().prefs();
  unbankedXP = prefs.getInt(PrefsKeys::unbankedXP, 0);
  bankedXP = prefs.getInt(PrefsKeys::bankedXP, 0);
  if (unbankedXP == 0) {
    sceneObject().setActive(false);  // nothing to bank: the screen never shows
    return;
  }
  for (std::string_view entry : kGaragePartNames)
    if (!prefs.hasKey(std::string(entry))) UpgradesPool.emplace_back(entry);
  for (const UpgradeRow& row : catalogue(world()).rows())
    if (!prefs.hasKey(std::string(row.name))) UpgradesPool.emplace_back(row.name);
}

void Leveling::onFrame() {
  lerp += static_cast<float>(world().time().delta() / kFillSeconds);
  lerpingXP = barAt(std::clamp(lerp, 0.0f, 1.0f));
  if (lerpingXP > nextLevel) unlockOne();
  if (slider) slider->setValue(static_cast<float>(lerpingXP));
  if (progress) progress->text = std::to_string(lerpingXP) + "/" + std::to_string(nextLevel);
  if (lerp > 1 && !saved) storeResult();
}

// Worked in double, which holds any two ints' sum: a bank too large for an
// int stops at the largest one, and the bar never reads below zero.
int Leveling::barAt(float t) const {
  const double from = bankedXP;
  const double to = from + unbankedXP;
  const double shown = from + (to - from) * static_cast<double>(t);
  return static_cast<int>(std::clamp(shown, 0.0, static_cast<double>(std::numeric_limits<int>::max())));
}

// The bar starts again from zero and only the unbanked experience carries on,
// less the cost when it covers it.
void Leveling::unlockOne() {
  // With 10 banked, 40 unbanked and a cost of 30, the unlock comes at 31; then banked is 0,
  // unbanked 10 and the cost 45, so the next fill ends at 10 and is stored.
  lerp = 0;
  bankedXP = 0;
  if (unbankedXP >= nextLevel) unbankedXP -= nextLevel;
  nextLevel += kCostGrowth;
  setBarMaximum();
  if (UpgradesPool.empty()) {
    if (text) text->text = kAllUnlocked;
    return;
  }
  const auto index = static_cast<size_t>(world().random().range(0, static_cast<int>(UpgradesPool.size())));
  unlocks.push_back(UpgradesPool[index]);
  UpgradesPool.erase(UpgradesPool.begin() + static_cast<std::ptrdiff_t>(index));
  std::string list;
  for (const std::string& name : unlocks) list += name + kUnlockedSuffix;
  if (text) text->text = list;
}

void Leveling::storeResult() {
  if (button) button->setActive(true);
  engine::Prefs& prefs = world().prefs();
  // The fill is complete here, so lerpingXP is the whole total; zeroing the unbanked amount keeps
  // it from being banked again on the next visit.
  prefs.setInt(PrefsKeys::bankedXP, lerpingXP);
  prefs.setInt(PrefsKeys::unbankedXP, 0);
  for (const std::string& name : unlocks) prefs.setInt(name, upgradeManager::kUnlocked);
  prefs.save(&world().log());
  saved = true;
}

void Leveling::setBarMaximum() {
  if (slider) slider->maxValue = static_cast<float>(nextLevel);
}

}  // namespace progression
