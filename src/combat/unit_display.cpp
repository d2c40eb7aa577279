/*
 * Copies a unit's name, level, health and shield from the shared state into its widgets, reading
 * the values afresh on each call and skipping a widget whose reference is empty.
 */
#include "combat/unit_display.h"

#include <string>

#include "combat/player.h"
#include "frontend/ui_game.h"

namespace combat {

void UnitDisplay::writeLabel() {
  if (!label) return;
  label->text = unit_.netState.name() + "(lv." + std::to_string(unit_.level()) + ")";
}

void UnitDisplay::OnHealthChange() {
  if (healthSlider) healthSlider->setValue(static_cast<float>(unit_.netState.health()) / unit_.maxHealth);
}

void UnitDisplay::OnShieldChange() {
  int shield = unit_.netState.shield();
  if (shieldSlider) shieldSlider->setValue(static_cast<float>(shield));
  if (shieldFrefab) shieldFrefab->setActive(shield > 0);
}

void UnitDisplay::moveToLocalDisplay(frontend::UIGame* ui) {
  if (ui && ui->LocalPlayerHealthSlider) {
    // The unit's own bar is destroyed before the reference moves to the display's bar, which
    // OnHealthChange fills from then on.
    if (healthSlider) unit_.world().destroy(healthSlider->sceneObject());
    healthSlider = ui->LocalPlayerHealthSlider;
  }
  // The local player never sees its own label.
  if (label) unit_.world().destroy(label->sceneObject());
  label.reset();
}

}  // namespace combat
