// The in-match display's hold on the local unit: it shows what the unit's
// rules announce and drives the unit from the stick.
#include "combat/player.h"
#include "frontend/ui_game.h"

namespace frontend {

void UIGame::onWake() {
  localUnit_ = combat::localUnitStarted(world()).subscribe([this](combat::Player& unit) { attach(unit); });
}

void UIGame::attach(combat::Player& unit) {
  unitWatch_.clear();
  if (LocalPlayerHealthSlider) unit.display.useHealthBar(*LocalPlayerHealthSlider);
  engine::Ref<combat::Player> driven(unit);
  if (moveControl) {
    unitWatch_.push_back(moveControl->onDrag.subscribe([driven](glm::vec2 d) {
      if (driven) driven->Move(d);
    }));
    unitWatch_.push_back(moveControl->onDragEnd.subscribe([driven] {
      if (driven) driven->MoveEnd();
    }));
  }
  combat::UnitEvents& events = unit.events;
  unitWatch_.push_back(events.upgradeShown.subscribe([this](const combat::UpgradeShown& shown) { showUpgrade(shown); }));
  unitWatch_.push_back(events.assembled.subscribe([this](const garage::Assembly&) { HideLoadingScreen(); }));
  unitWatch_.push_back(events.deathOver.subscribe([this] { Disconnect(); }));
}

// The indicator's slot comes with the upgrade's catalogue row.
void UIGame::showUpgrade(const combat::UpgradeShown& shown) {
  const progression::UpgradeRow* row = progression::catalogue(world()).find(shown.upgrade);
  if (!row) return;
  if (!shown.spent) {
    setIndicator(row->slot, shown.value);
    return;
  }
  if (row->slot < 0 || row->slot >= static_cast<int>(upgradeProgress.size())) return;
  if (auto& indicator = upgradeProgress[static_cast<size_t>(row->slot)]) indicator->setActive(false);
}

}  // namespace frontend
