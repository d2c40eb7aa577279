/*
 * Turns earned experience into unlocks while a bar fills. onStart reads the stored amounts and
 * collects the locked entries, onFrame moves the bar and calls unlockOne when it passes the cost,
 * and storeResult writes everything once a fill ends. Until then the preferences are untouched, so
 * a visit cut short loses no experience and keeps no unlock.
 */
#include "progression/experience_bank.h"

#include <algorithm>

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
  // An entry counts as locked when the preferences hold no key under its name; the stored value
  // does not matter.
  for (std::string_view entry : upgradeManager::upgradeList)
    if (!prefs.hasKey(std::string(entry))) UpgradesPool.emplace_back(entry);
}

void Leveling::onFrame() {
  lerp += static_cast<float>(world().time().delta() / kFillSeconds);
  // lerp itself runs past 1 to signal the end of the fill, so the clamped copy keeps the bar from
  // overshooting the total.
  const float t = std::clamp(lerp, 0.0f, 1.0f);
  const float from = static_cast<float>(bankedXP);
  const float to = static_cast<float>(bankedXP + unbankedXP);
  lerpingXP = static_cast<int>(from + (to - from) * t);
  // Reaching the cost exactly is not enough. An unlock sets lerp back to 0, so the store test
  // below fails in that frame and another fill follows.
  if (lerpingXP > nextLevel) unlockOne();
  if (slider) slider->setValue(static_cast<float>(lerpingXP));
  if (progress) progress->text = std::to_string(lerpingXP) + "/" + std::to_string(nextLevel);
  if (lerp > 1 && !saved) storeResult();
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
