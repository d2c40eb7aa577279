#include "content/scenes.h"

#include "connection/game_manager.h"
#include "connection/network_manager.h"
#include "content/arena.h"
#include "content/parts.h"
#include "content/units.h"
#include "engine/camera.h"
#include "engine/widgets.h"
#include "frontend/follow_target.h"
#include "frontend/ui_game.h"
#include "frontend/ui_joystick.h"
#include "frontend/ui_main.h"
#include "pickups/pool_manager.h"

namespace content {

namespace {
using engine::Rect;
namespace anchor = engine::anchor;

// Menu layout, in interface units of the reference screen.
const Rect kTitleRect{0, -130, 940, 120, anchor::kTop};
const Rect kPlayRect{0, 150, 340, 100, anchor::kBottom};
const Rect kWindowRect{0, 0, 760, 380};
const Rect kWindowTextRect{0, 60, 700, 150};
const Rect kWindowButtonRect{0, -110, 280, 84};
// Match layout: the controls in the lower corners, the player's level and
// health along the top, notices in the middle.
const Rect kStickRect{190, 190, 240, 240, anchor::kBottomLeft};
const Rect kFireRect{-190, 190, 220, 220, anchor::kBottomRight};
const Rect kLevelRect{210, -70, 380, 100, anchor::kTopLeft};
const Rect kHealthRect{0, -42, 460, 24, anchor::kTop};
const Rect kNoticeRect{0, 140, 960, 210};
const Rect kLoadingTextRect{0, 0, 600, 90};
constexpr glm::vec4 kUnseen{1, 1, 1, 0};

template <class W>
W& widget(engine::World& world, engine::Transform* parent, const std::string& name, const Rect& rect) {
  auto& w = world.createObject(name, parent).addComponent<W>();
  w.rect = rect;
  return w;
}

engine::Text& text(engine::World& world, engine::Transform& parent, const std::string& name, const Rect& rect,
                   const std::string& words) {
  auto& t = widget<engine::Text>(world, &parent, name, rect);
  t.text = words;
  return t;
}

engine::Button& button(engine::World& world, engine::Transform& parent, const std::string& name,
                       const std::string& label, const Rect& rect) {
  auto& b = widget<engine::Button>(world, &parent, name, rect);
  b.label = label;
  return b;
}

// A hidden window: a panel with a line of text.
engine::SceneObject& window(engine::World& world, engine::Transform& parent, const std::string& name,
                            const std::string& words) {
  engine::SceneObject& w = widget<engine::Widget>(world, &parent, name, kWindowRect).sceneObject();
  text(world, w.transform(), name + " Text", kWindowTextRect, words);
  w.setActive(false);
  return w;
}

void buildConnection(engine::World& world) {
  auto& manager = world.createObject("NetworkManager").addComponent<connection::NetworkManagerCustom>();
  manager.playerTemplate = kPlayerTemplate;
  manager.AiTemplates = botTemplateNames();
  manager.AiNames = botNames();
}

void buildMenu(engine::World& world) {
  world.createObject("Main Camera").addComponent<engine::Camera>().isMain = true;
  world.createObject("PoolManager").addComponent<pickups::PoolManager>();
  buildConnection(world);
  engine::SceneObject& canvas = world.createObject("Canvas");
  auto& menu = canvas.addComponent<frontend::UIMain>();
  text(world, canvas.transform(), "Title", kTitleRect, "TORVANE CLASH");
  menu.playButton = engine::Ref<engine::Button>(button(world, canvas.transform(), "Play", "PLAY", kPlayRect));
  engine::SceneObject& tutorial =
      window(world, canvas.transform(), "Tutorial", "Move with the stick, drag to aim,\nhold FIRE to shoot.");
  menu.tutorial = engine::Ref<engine::SceneObject>(tutorial);
  menu.tutorialContinueButton =
      engine::Ref<engine::Button>(button(world, tutorial.transform(), "Continue", "GOT IT", kWindowButtonRect));
  menu.loadingWindow = engine::Ref<engine::SceneObject>(window(world, canvas.transform(), "Loading", "CONNECTING"));
  menu.errorWindow =
      engine::Ref<engine::SceneObject>(window(world, canvas.transform(), "Connection Error", "CONNECTION FAILED"));
}

frontend::UIGame& buildMatchDisplay(engine::World& world) {
  engine::SceneObject& canvas = world.createObject("Game Canvas");
  auto& ui = canvas.addComponent<frontend::UIGame>();
  engine::Transform& root = canvas.transform();
  // Under everything else, so the controls on top keep their pointers.
  auto& aim = widget<engine::Widget>(world, &root, "Aim Area", Rect{.fillsScreen = true});
  aim.tint = kUnseen;
  auto& stick = widget<engine::Widget>(world, &root, "Move Joystick", kStickRect);
  ui.moveControl = engine::Ref<frontend::UIJoystick>(stick.sceneObject().addComponent<frontend::UIJoystick>());
  auto& health = widget<engine::Slider>(world, &root, "Local Health", kHealthRect);
  health.receivesPointer = false;
  ui.LocalPlayerHealthSlider = engine::Ref<engine::Slider>(health);
  // Least form until the in-match display lands: the level line and the fire control show, nothing reads them.
  text(world, root, "Level Text", kLevelRect, "Level 8");
  button(world, root, "Fire Button", "FIRE", kFireRect);
  ui.deathText = engine::Ref<engine::Text>(text(world, root, "Death Text", kNoticeRect, ""));
  // Last, so it covers the whole display until the local unit is built.
  engine::SceneObject& loading = widget<engine::Widget>(world, &root, "Loading Screen", Rect{.fillsScreen = true})
                                     .sceneObject();
  text(world, loading.transform(), "Loading Text", kLoadingTextRect, "LOADING");
  ui.loadingScreen = engine::Ref<engine::SceneObject>(loading);
  return ui;
}

void buildMatch(engine::World& world) {
  engine::SceneObject& camera = world.createObject("Main Camera");
  camera.addComponent<engine::Camera>().isMain = true;
  camera.addComponent<frontend::FollowTarget>();
  world.createObject("PoolManager").addComponent<pickups::PoolManager>();
  buildArena(world);
  std::vector<engine::Transform*> spawns = buildSpawnPoints(world);
  auto& gm = world.createObject("GameManager").addComponent<connection::GameManager>();
  for (engine::Transform* spawn : spawns) gm.teams.push_back({"", engine::Ref<engine::SceneObject>(spawn->sceneObject())});
  gm.ui = engine::Ref<frontend::UIGame>(buildMatchDisplay(world));
}
}  // namespace

void registerContent(engine::World& world) {
  registerPartTemplates(world);
  registerUnitTemplates(world);
  world.registerScene(kMenuScene, "Menu", buildMenu);
  world.registerScene(kMatchScene, "Match", buildMatch);
}

}  // namespace content
