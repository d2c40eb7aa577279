#pragma once
// The autopilot's hands on the menu: it waits for the experience screen and
// leaves it, and carries out the run's menu plan through the same controls a
// player uses: the garage's cards and the priorities list.

#include <string>

#include "app/menu_plan.h"
#include "engine/world.h"

namespace app {

class MenuPilot {
 public:
  void setPlan(MenuPlan plan) { plan_ = std::move(plan); }
  const MenuPlan& plan() const { return plan_; }

  // True while the experience screen is up; leaves it once its result is stored.
  bool waitForExperienceScreen(engine::World& world);
  // One frame of the plan; true once it is carried out (garage, then priorities).
  bool carryOutPlan(engine::World& world);
  // Why the plan cannot be carried out (a part or upgrade that does not
  // exist); "" while it can.
  const std::string& refusal() const { return refusal_; }

 private:
  enum class Stage { OpenGarage, PickParts, OpenPriorities, PickPriorities, Done };
  void pickParts(engine::World& world);
  void pickPriorities(engine::World& world);
  void refuse(std::string why) { if (refusal_.empty()) refusal_ = std::move(why); }

  MenuPlan plan_;
  Stage stage_ = Stage::OpenGarage;
  std::string refusal_;
};

}  // namespace app
