#pragma once
// The experience screen of the main menu: banks what the last matches earned.
// A bar fills from the banked amount towards banked + unbanked over three
// seconds; each time it passes the cost of the next unlock, one random locked
// catalogue entry is unlocked and listed, and the bar starts again from zero.
// When a fill ends without an unlock the result is stored once and the
// button that leaves the screen appears. With nothing to bank the screen
// hides itself at once.

#include <string>
#include <vector>

#include "engine/widgets.h"
#include "engine/world.h"

namespace progression {

class Leveling : public engine::Behaviour {
 public:
  static constexpr double kFillSeconds = 3;
  // The first unlock of a visit costs 20 per unlocked entry, less 390 (30 for
  // a new player's 21); each further unlock of the visit costs 15 more.
  static constexpr int kCostPerUnlockedEntry = 20;
  static constexpr int kCostOffset = 390;
  static constexpr int kCostGrowth = 15;
  static constexpr const char* kUnlockedSuffix = " Unlocked!\n";
  static constexpr const char* kAllUnlocked = "All Upgrades Unlocked";

  int unbankedXP = 0;
  int bankedXP = 0;
  int lerpingXP = 0;  // what the bar shows this frame
  float lerp = 0;     // progress of the current fill; the fill ends above 1
  engine::Ref<engine::Slider> slider;
  engine::Ref<engine::Text> text;             // the unlocks of this visit
  engine::Ref<engine::SceneObject> button;    // leaves the screen; hidden until the result is stored
  std::vector<std::string> UpgradesPool;      // entries still locked, in catalogue order
  std::vector<std::string> unlocks;           // entries unlocked on this visit, in order
  bool saved = false;
  engine::Ref<engine::Text> progress;         // lerpingXP + "/" + nextLevel
  int nextLevel = 0;                          // experience at which the next unlock happens

  void onStart() override;
  void onFrame() override;

 private:
  // What the bar shows at this point of the fill (0 to 1).
  int barAt(float t) const;
  void unlockOne();
  void storeResult();
  void setBarMaximum();
};

}  // namespace progression
