/*
 * Builds the version dialog as one panel under the canvas and fills the fields of the gate
 * component on it with references to its texts and controls. The panel carries both backing and
 * gate, and everything else is its child. The gate is returned so that the caller can go on
 * working with it.
 */
#include "content/version_gate.h"

#include "engine/widgets.h"
#include "scene/ignore_ui_raycast_when_inactive.h"

namespace content {

namespace {
engine::Text& text(engine::World& world, engine::Transform& parent, const std::string& name, const std::string& value,
                   engine::Rect rect) {
  auto& t = world.createObject(name, &parent).addComponent<engine::Text>();
  t.text = value;
  t.rect = rect;
  return t;
}

// Unlike text above, this returns the scene object, since the gate's control fields refer to whole
// objects and not to the button component.
engine::SceneObject& control(engine::World& world, engine::Transform& parent, const std::string& name,
                             const std::string& label, float x) {
  engine::SceneObject& o = world.createObject(name, &parent);
  auto& b = o.addComponent<engine::Button>();
  b.label = label;
  b.rect = {x, -80, 120, 36};
  o.addComponent<scene::IgnoreUiRaycastWhenInactive>();  // hidden controls catch no touches
  return o;
}
}  // namespace

frontend::VersionControl& buildVersionGate(engine::World& world, engine::Transform& canvas, engine::SceneObject* play) {
  engine::SceneObject& panel = world.createObject("Version Gate", &canvas);
  panel.addComponent<engine::Widget>().rect = {0, 0, 620, 300};  // the dialog's backing, over the menu
  auto& gate = panel.addComponent<frontend::VersionControl>();
  gate.title = engine::Ref<engine::Text>(text(world, panel.transform(), "Title", "Checking version", {0, 80, 480, 40}));
  gate.message = engine::Ref<engine::Text>(
      text(world, panel.transform(), "Message", "Looking for news and updates...", {0, 10, 560, 90}));
  gate.version = engine::Ref<engine::Text>(text(world, panel.transform(), "Version", "", {200, -130, 120, 24}));
  // Across the panel the order is Retry, OK, Update at -140, 0 and 140. With a width of 120 that
  // leaves 20 between neighbours.
  gate.okButton = engine::Ref<engine::SceneObject>(control(world, panel.transform(), "Continue", "OK", 0));
  gate.restartButton = engine::Ref<engine::SceneObject>(control(world, panel.transform(), "Retry", "RETRY", -140));
  gate.checkUpdate = engine::Ref<engine::SceneObject>(control(world, panel.transform(), "Update", "UPDATE", 140));
  // A null play is allowed, and then nothing is added to the blocked list here.
  if (play) gate.blockedWhenOutdated.emplace_back(play);
  gate.updateUrl = kUpdatePage;
  return gate;
}

}  // namespace content
