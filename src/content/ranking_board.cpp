/*
 * Builds a toggle and the panel it shows or hides, and gives the panel's two text columns to the
 * Ranking component.
 */
#include "content/ranking_board.h"

#include "content/widget_kit.h"

namespace content {

progression::Ranking& buildRankingBoard(engine::World& world, engine::SceneObject& canvas) {
  auto& toggle = kit::widget<engine::Toggle>(canvas.transform(), "Ranking Toggle", {560, 320, 140, 50});
  toggle.setIsOn(true);  // as the board starts for a player who never closed it
  // The component sits on the toggle, not on the panel, so hiding the panel does not deactivate
  // it.
  auto& board = toggle.sceneObject().addComponent<progression::Ranking>();
  engine::SceneObject& panel = kit::panel(world, &canvas.transform(), "Ranking Board", {520, 150, 240, 280}, true);  // under its toggle
  board.ranking = &panel;
  board.rankingText = &kit::text(panel.transform(), "Names", "", {-40, 0, 160, 300});
  board.levelText = &kit::text(panel.transform(), "Levels", "", {80, 0, 60, 300});
  // The Ref makes a late toggle harmless once the panel is gone.
  engine::bind(toggle.sceneObject(), toggle.valueChanged.subscribe([panel = engine::Ref<engine::SceneObject>(panel)](bool on) {
    if (panel) panel->setActive(on);
  }));
  return board;
}

}  // namespace content
