#pragma once
// What a unit shows: a floating label with its name and level, a health bar
// (health / maxHealth), a shield bar (raw shield points) and the shield shell
// while any shield is left. The local player's own unit shows its health on
// the match display's bar instead and has no label.

#include "engine/widgets.h"

namespace combat {

class Player;

class UnitDisplay {
 public:
  explicit UnitDisplay(Player& unit) : unit_(unit) {}

  engine::Ref<engine::Text> label;
  engine::Ref<engine::Slider> healthSlider;
  engine::Ref<engine::Slider> shieldSlider;
  engine::Ref<engine::SceneObject> shieldFrefab;

  // "Rex(lv.8)"; nothing once the label is gone.
  void writeLabel();
  // Show the shared health and shield.
  void OnHealthChange();
  void OnShieldChange();
  // Show these values (a unit class may keep values of its own).
  void showHealth(int health);
  void showShield(int shield);
  // For the local player's own unit: the match display's health bar
  // replaces the unit's own, and the label goes.
  void useHealthBar(engine::Slider& bar);
  void hideOwnLabel();

 private:
  Player& unit_;
};

}  // namespace combat
