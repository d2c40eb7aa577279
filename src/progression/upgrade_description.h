#pragma once
// One entry of the upgrade priorities screen. Every entry shares one
// description panel with a priority toggle; choosing an entry shows its text
// there and ties the toggle to it. An entry of a locked upgrade hides itself.

#include <string>

#include "engine/widgets.h"
#include "engine/world.h"

namespace progression {

class UpgradeDescription : public engine::Behaviour {
 public:
  static constexpr const char* kPrioritize = "Prioritize";
  static constexpr const char* kUnprioritize = "Unprioritize";
  static constexpr const char* kMaxLimit = "Max Limit";
  static constexpr const char* kCountSuffix = " Upgrades Unlocked";

  std::string UpgradeName;  // the catalogue name, also its stored key
  engine::Ref<engine::Text> total;       // how many upgrades are unlocked
  engine::Ref<engine::Text> text;        // the shared panel's description
  engine::Ref<engine::Toggle> toggle;    // the shared panel's priority toggle
  engine::Ref<engine::Text> toggleText;  // the toggle's caption
  engine::Ref<engine::SceneObject> highlight;  // shown while this upgrade is prioritised
  std::string Description;

  // Shared by every entry of the screen.
  struct Statics {
    int totalPriority = 0;  // prioritised upgrades marked on the screen now
    engine::Subscription toggleListener;  // the one entry the shared toggle is tied to
  };
  static int totalPriority();

  // The screen opens: every entry resets the count in the same frame, and
  // counts itself only at the end of that frame, after every reset.
  void onEnabled() override;
  engine::Routine countOnOpen();
  void runState();
  // The player chooses this entry.
  void UpdateDescription();
  void toggleState();
  // The player switches the shared toggle while it is tied to this entry.
  void prioritize(bool on);

 private:
  Statics& shared();
};

}  // namespace progression
