/*
 * Builds the parts of the menu that surround play: a persistent carrier object, the exit window
 * and a row of three links. The window and the links hang under the caller's canvas, while the
 * carrier gets no parent. Buttons come from one helper, and the back key and links components
 * receive references to them.
 */
#include "content/shell.h"

#include "engine/widgets.h"
#include "scene/ignore_ui_raycast_when_inactive.h"
#include "frontend/back_button.h"
#include "frontend/dont_destroy_manager.h"
#include "frontend/links.h"
#include "frontend/notification.h"

namespace content {

namespace {
// Returns the button component and not its scene object, because the callers store references to
// engine::Button.
engine::Button& control(engine::World& world, engine::Transform& parent, const std::string& name,
                        const std::string& label, engine::Rect rect) {
  engine::SceneObject& o = world.createObject(name, &parent);
  auto& b = o.addComponent<engine::Button>();
  b.label = label;
  b.rect = rect;
  o.addComponent<scene::IgnoreUiRaycastWhenInactive>();  // the closed exit window catches no touches
  return b;
}

void buildExitWindow(engine::World& world, engine::Transform& canvas) {
  engine::SceneObject& window = world.createObject("Exit Window", &canvas);
  window.addComponent<engine::Widget>().rect = {0, 0, 360, 180};  // the dialog's backing, over the rest
  auto& question = world.createObject("Question", &window.transform()).addComponent<engine::Text>();
  question.text = "Leave Torvane Clash?";
  question.rect = {0, 30, 320, 50};
  // The back key's object is a child of the canvas, beside the window. Placed inside the window,
  // it would sit under the very object that is switched off at the end of this function.
  auto& back = world.createObject("Back Key", &canvas).addComponent<frontend::backButton>();
  back.exitWindow = engine::Ref<engine::SceneObject>(window);
  // Quit and Stay lie 140 apart and are 120 wide, which leaves a gap of 20 between them.
  back.quitControl = engine::Ref<engine::Button>(control(world, window.transform(), "Quit", "QUIT", {-70, -40, 120, 36}));
  back.stayControl = engine::Ref<engine::Button>(control(world, window.transform(), "Stay", "STAY", {70, -40, 120, 36}));
  window.setActive(false);
}

void buildLinks(engine::World& world, engine::Transform& canvas) {
  // In the screen's lower right corner, away from Play.
  engine::SceneObject& row = world.createObject("Social Links", &canvas);
  auto& links = row.addComponent<frontend::Links>();
  // The three buttons share this anchor, so their negative x offsets count leftwards from the
  // right edge. They step by 60 (-170, -110, -50) at a width of 48, leaving 12 between neighbours.
  const glm::vec2 corner = engine::anchor::kBottomRight;
  links.facebookControl =
      engine::Ref<engine::Button>(control(world, row.transform(), "Facebook", "f", {-170, 50, 48, 48, corner}));
  links.twitterControl =
      engine::Ref<engine::Button>(control(world, row.transform(), "Twitter", "t", {-110, 50, 48, 48, corner}));
  links.youtubeControl =
      engine::Ref<engine::Button>(control(world, row.transform(), "Youtube", "y", {-50, 50, 48, 48, corner}));
}
}  // namespace

void buildShell(engine::World& world, engine::Transform& canvas) {
  engine::SceneObject& carrier = world.createObject("Persistent");
  carrier.addComponent<frontend::DontDestroyManager>();
  carrier.addComponent<frontend::Notification>();
  buildExitWindow(world, canvas);
  buildLinks(world, canvas);
}

}  // namespace content
