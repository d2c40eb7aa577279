/*
 * Pushes the unit's shared values into its label, bars and shield shell; a widget that is absent
 * is skipped.
 */
#include "combat/unit_display.h"

#include <string>

#include "combat/player.h"

namespace combat {

void UnitDisplay::writeLabel() {
  if (!label) return;
  label->text = unit_.netState.name() + "(lv." + std::to_string(unit_.level()) + ")";
}

void UnitDisplay::OnHealthChange() { showHealth(unit_.netState.health()); }

void UnitDisplay::OnShieldChange() { showShield(unit_.netState.shield()); }

void UnitDisplay::showHealth(int health) {
  // Without the casts, integer division would give 0 anywhere below full health; 50 of 200 shows
  // as 0.25.
  if (healthSlider) healthSlider->setValue(static_cast<float>(health) / static_cast<float>(unit_.maxHealth));
}

void UnitDisplay::showShield(int shield) {
  if (shieldSlider) shieldSlider->setValue(static_cast<float>(shield));
  if (shieldFrefab) shieldFrefab->setActive(shield > 0);
}

void UnitDisplay::useHealthBar(engine::Slider& bar) {
  // The old bar's object is destroyed first, while the handle still points to it.
  if (healthSlider) unit_.world().destroy(healthSlider->sceneObject());
  healthSlider = engine::Ref<engine::Slider>(bar);
}

// The local player never sees its own label.
void UnitDisplay::hideOwnLabel() {
  if (label) unit_.world().destroy(label->sceneObject());
  // With the handle cleared, later writeLabel calls return early.
  label.reset();
}

}  // namespace combat
