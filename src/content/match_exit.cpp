/*
 * Builds the leave-or-stay window and leaves it inactive. The Leave button disconnects through the
 * match display, while the back key's component is given the window and the Stay button to work
 * with.
 */
#include "content/match_exit.h"

#include "content/widget_kit.h"
#include "frontend/back_button.h"
#include "scene/ignore_ui_raycast_when_inactive.h"

namespace content {

namespace {
const kit::Rect kWindowRect{0, 0, 440, 200};
const kit::Rect kQuestionRect{0, 40, 400, 50};
const kit::Rect kLeaveRect{-105, -45, 190, 56};
const kit::Rect kStayRect{105, -45, 190, 56};

engine::Button& control(engine::SceneObject& window, const std::string& name, const std::string& label, kit::Rect rect) {
  engine::Button& made = kit::button(window.transform(), name, label, rect);
  made.sceneObject().addComponent<scene::IgnoreUiRaycastWhenInactive>();  // the closed window catches no touches
  return made;
}
}  // namespace

void buildMatchExitWindow(engine::World& world, engine::SceneObject& canvas, frontend::UIGame& ui) {
  engine::SceneObject& window = kit::panel(world, &canvas.transform(), "Exit Window", kWindowRect, true);
  kit::text(window.transform(), "Question", "Leave the match?", kQuestionRect);
  engine::Button& leave = control(window, "Leave", "LEAVE MATCH", kLeaveRect);
  // The planned leave: the menu that comes back shows no connection error.
  kit::onClick(leave, [display = engine::Ref<frontend::UIGame>(ui)] {
    // The reference is tested when the click comes, not when the window is built; an empty one
    // makes the click do nothing.
    if (display) display->Disconnect();
  });
  // Beside the window on the canvas, not under it, so the key that opens the window does not hang
  // below an object that starts inactive.
  auto& back = world.createObject("Back Key", &canvas.transform()).addComponent<frontend::backButton>();
  back.exitWindow = engine::Ref<engine::SceneObject>(window);
  back.stayControl = engine::Ref<engine::Button>(control(window, "Stay", "STAY", kStayRect));
  window.setActive(false);
}

}  // namespace content
