#include "content/ranking_board.h"

#include "content/widget_kit.h"

namespace content {

progression::Ranking& buildRankingBoard(engine::World& world, engine::SceneObject& canvas) {
  // In the upper right corner, the board under its toggle.
  const glm::vec2 corner = engine::anchor::kTopRight;
  auto& toggle = kit::widget<engine::Toggle>(canvas.transform(), "Ranking Toggle", {-90, -40, 140, 50, corner});
  toggle.icon = engine::Icon::board;
  toggle.setIsOn(true);  // as the board starts for a player who never closed it
  auto& board = toggle.sceneObject().addComponent<progression::Ranking>();
  engine::SceneObject& panel = kit::panel(world, &canvas.transform(), "Ranking Board", {-130, -215, 240, 280, corner}, true);
  board.ranking = &panel;
  board.rankingText = &kit::text(panel.transform(), "Names", "", {-40, 0, 160, 270});
  board.levelText = &kit::text(panel.transform(), "Levels", "", {80, 0, 60, 270});
  engine::bind(toggle.sceneObject(), toggle.valueChanged.subscribe([panel = engine::Ref<engine::SceneObject>(panel)](bool on) {
    if (panel) panel->setActive(on);
  }));
  return board;
}

}  // namespace content
