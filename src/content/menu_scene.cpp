/*
 * Assembles the menu in one pass: camera, pool, connection and audio objects first, then a canvas
 * whose panels start shown or hidden and are switched by button clicks. Two components on that
 * canvas collect what is built: UIMain gets the controls it works with, MenuLinks the navigation
 * buttons and the panels they lead to. The builders share both, so their order counts. The main
 * panel fills in the links that the settings use, and the step that lets screens cover the main
 * panel runs after the screens it reads.
 */
#include "content/menu_scene.h"

#include "audio/audio_system.h"
#include "audio/sound_player.h"
#include "connection/network_manager.h"
#include "content/scene_props.h"
#include "content/shell.h"
#include "content/sounds.h"
#include "content/units.h"
#include "content/version_gate.h"
#include "content/widget_kit.h"
#include "engine/camera.h"
#include "frontend/audio_manager.h"
#include "frontend/tutorial_text.h"
#include "frontend/menu_screen.h"
#include "frontend/ui_main.h"
#include "scene/pool_manager.h"
#include "progression/experience_bank.h"

namespace content {

namespace {
using kit::Rect;
namespace anchor = engine::anchor;

// The bar of screens along the top, the title under it, Play near the foot
// and the best level under Play. Upright, the bar takes two rows.
const Rect kBarRect{.y = -40, .height = 80, .anchor = anchor::kTop, .share = {1, 0}};
const Rect kBarPortrait{.y = -90, .height = 160, .anchor = anchor::kTop, .share = {1, 0}};
const Rect kTitleRect{0, -150, 940, 120, anchor::kTop};
const Rect kTitlePortrait{0, -280, 680, 110, anchor::kTop};
const Rect kPlayRect{0, 150, 340, 100, anchor::kBottom};
const Rect kBestLevelRect{0, 50, 600, 40, anchor::kBottom};
// Upright, the social links in the lower right corner take the foot.
const Rect kPlayPortrait{0, 220, 340, 100, anchor::kBottom};
// Raised by the same 70 as Play, so the distance of 100 between the two stays what it is when held
// flat.
const Rect kBestLevelPortrait{0, 120, 600, 40, anchor::kBottom};
// The bar's four controls: in a row held flat, two by two upright.
constexpr glm::vec2 kBarPlaces[] = {{-420, 0}, {-180, 0}, {180, 0}, {420, 0}};
// Same order as kBarPlaces, since one index picks from both. Columns 340 apart leave 40 between
// buttons 300 wide, and rows 76 apart leave 16 between buttons 60 high.
constexpr glm::vec2 kBarPortraitPlaces[] = {{-170, 38}, {170, 38}, {-170, -38}, {170, -38}};
constexpr glm::vec4 kUnseen{1, 1, 1, 0};
// A screen of its own: it holds its controls over the whole screen (clear of
// a notch), shows nothing itself and lets the pointers it does not take through.
const Rect kScreenHolder{.fillsSafeArea = true};
// Unlike the screen holders this ignores the safe area, so a cover reaches the edges around a
// notch too.
const Rect kWholeScreen{.fillsScreen = true};
// The menu looks into the hangar from its back wall, towards the door.
constexpr glm::vec3 kMenuCameraPlace{0, 4, -11};
// From the camera's place this is 13 forward and 3 down, a tilt of about 13 degrees.
constexpr glm::vec3 kMenuCameraLooksAt{0, 1, 2};

void buildConnection(engine::World& world) {
  auto& manager = world.createObject("NetworkManager").addComponent<connection::NetworkManagerCustom>();
  manager.playerTemplate = kPlayerTemplate;
  manager.AiTemplates = botTemplateNames();
  manager.AiNames = botNames();
}

// Play, the best level, and the bar that opens the other screens.
engine::SceneObject& screenHolder(engine::World& world, engine::Transform& canvas, const std::string& name, bool shown) {
  engine::SceneObject& screen = kit::panel(world, &canvas, name, kScreenHolder, shown);
  // Dereferenced without a test: this relies on kit::panel putting a Widget on the object it
  // makes.
  auto& holder = *screen.component<engine::Widget>();
  holder.tint = kUnseen;
  holder.receivesPointer = false;
  return screen;
}

// The place indexes both position tables, so it has to be 0 to 3. Place 2, for example, sits at x
// 180 in the flat row and at the left of the lower row upright.
engine::Button& barButton(engine::SceneObject& bar, const std::string& name, const std::string& label, size_t place) {
  engine::Button& b = kit::button(bar.transform(), name, label, {kBarPlaces[place].x, kBarPlaces[place].y, 200, 60});
  b.portrait = Rect{kBarPortraitPlaces[place].x, kBarPortraitPlaces[place].y, 300, 60};
  return b;
}

// The hangar shows through the main panel.
engine::SceneObject& buildMainPanel(engine::SceneObject& canvas, frontend::UIMain& menu, MenuLinks& links) {
  // Returns the bar rather than the main panel, because the garage is built with the bar;
  // buildMenu gets back to the panel through the bar's parent.
  engine::World& world = canvas.world();
  engine::SceneObject& main = screenHolder(world, canvas.transform(), "Main Panel", true);
  kit::text(main.transform(), "Title", "TORVANE CLASH", kTitleRect).portrait = kTitlePortrait;
  menu.playButton = &kit::button(main.transform(), "Play", "PLAY", kPlayRect);
  menu.playButton->portrait = kPlayPortrait;
  // Created empty; the menu's controller gets the pointer and with it the job of filling in the
  // text.
  menu.highScore = &kit::text(main.transform(), "Highest Level", "", kBestLevelRect);
  menu.highScore->portrait = kBestLevelPortrait;
  // A child of the main panel, so whatever hides the panel takes the bar along. It has to stay a
  // direct child, as buildMenu takes the bar's parent for the main panel.
  engine::SceneObject& bar = kit::panel(world, &main.transform(), "Top Nav Bar", kBarRect, true);
  bar.component<engine::Widget>()->portrait = kBarPortrait;
  links.garage = &barButton(bar, "Garage", "GARAGE", 0);
  links.priorities = &barButton(bar, "Priorities", "UPGRADES", 1);
  links.settings = &barButton(bar, "Settings", "SETTINGS", 2);
  links.rate = &barButton(bar, "Rate", "RATE US", 3);
  menu.rateButton = links.rate;
  return bar;
}

// Every screen that stands alone hides the main panel and the social links while it shows.
void coverMenuWithScreens(engine::World& world, engine::SceneObject& mainPanel, const frontend::UIMain& menu,
                          const MenuLinks& links) {
  // MenuLinks has no field for the settings panel, so it is reached from its Close button. That
  // works only while the button is a direct child of the panel.
  engine::SceneObject* settings = menu.closeSettingsButton ? menu.closeSettingsButton->sceneObject().parentObject() : nullptr;
  engine::SceneObject* alone[] = {links.garagePanel.get(), links.prioritiesPanel.get(), links.experiencePanel.get(),
                                  settings, menu.tutorial.get()};
  for (engine::SceneObject* screen : alone) {
    // A panel that was never linked is null here and gets no covering, so a new screen has to
    // store its pointer before this runs.
    if (!screen) continue;
    auto& covering = screen->addComponent<frontend::MenuScreen>();
    covering.covers.emplace_back(mainPanel);
    // Found by name at build time, so the object must already exist under exactly this name;
    // otherwise the screen covers the main panel alone.
    if (engine::SceneObject* social = world.find("Social Links")) covering.covers.emplace_back(*social);
  }
}

void buildSettings(engine::SceneObject& canvas, frontend::UIMain& menu, MenuLinks& links) {
  engine::World& world = canvas.world();
  engine::SceneObject& settings = kit::panel(world, &canvas.transform(), "Settings Panel", {0, 0, 640, 480}, false);
  kit::text(settings.transform(), "Title", "SETTINGS", {0, 190, 600, 50});
  menu.nameField = &kit::widget<engine::TextField>(settings.transform(), "Name", {80, 110, 400, 50});
  menu.musicToggle = &kit::widget<engine::Toggle>(settings.transform(), "Music", {80, 40, 400, 50});
  menu.volumeSlider = &kit::slider(settings.transform(), "Volume", 0, 1, {80, -30, 400, 40});
  // Starts at 0.05 where the volume starts at 0, so the slider cannot set the sensitivity to
  // nothing.
  menu.Sensitivity = &kit::slider(settings.transform(), "Sensitivity", 0.05f, 1, {80, -100, 400, 40});
  // Each control's name on its left.
  const std::pair<const char*, float> captions[] = {{"NAME", 110}, {"MUSIC", 40}, {"VOLUME", -30}, {"AIM", -100}};
  // The heights repeat those of the four controls above, so moving a control means changing its
  // caption's number as well.
  for (auto [caption, y] : captions)
    kit::text(settings.transform(), std::string(caption) + " Caption", caption, {-200, y, 140, 40});
  engine::Button& close = kit::button(settings.transform(), "Close", "DONE", {0, -190, 200, 60});
  menu.closeSettingsButton = &close;
  kit::showOnClick(close, settings, false);  // after the menu has stored what the panel holds
  // Uses the link that buildMainPanel stores, so the main panel has to be built before the
  // settings.
  kit::showOnClick(*links.settings, settings, true);
}

void buildTutorial(engine::SceneObject& canvas, frontend::UIMain& menu) {
  engine::SceneObject& tutorial = kit::panel(canvas.world(), &canvas.transform(), "Tutorial", {0, 0, 900, 560}, false);
  // Upright the panel gives up width for height, so its contents carry a second rectangle too; the
  // two buttons, for instance, move down from -220 to -370.
  tutorial.component<engine::Widget>()->portrait = Rect{0, 0, 680, 900};
  auto& howTo = tutorial.addComponent<frontend::TutorialText>();
  // Starts empty because TutorialText holds the words: one version for each way of playing, plus a
  // part common to them.
  auto& howToText = kit::text(tutorial.transform(), "How To Play", "", {0, 60, 820, 300});
  howToText.portrait = Rect{0, 90, 620, 560};
  howTo.text = &howToText;
  howTo.keysAndMouse =
      "Walk with WASD or the arrow keys, turn your turret with the mouse and hold the left button or Space to "
      "shoot. Escape leaves a match.";
  howTo.controller =
      "Walk with the left stick, turn your turret with the right stick and hold the right trigger to shoot. "
      "B leaves a match.";
  howTo.touch = "Drag the stick to walk, drag the screen to turn your turret and hold FIRE to shoot.";
  // The 25 is plain text, tied to no constant, so a change to the rule behind it has to be
  // repeated here.
  howTo.common =
      "Destroyed machines drop orbs: collect them to level up and earn upgrades.\n"
      "Until you have 25 unlocks you practise against bots.";
  engine::Button& go = kit::button(tutorial.transform(), "Continue", "GOT IT", {140, -220, 240, 70});
  go.portrait = Rect{140, -370, 240, 70};
  menu.tutorialContinueButton = &go;
  kit::showOnClick(go, tutorial, false);
  engine::Button& close = kit::button(tutorial.transform(), "Close", "BACK", {-140, -220, 240, 70});
  close.portrait = Rect{-140, -370, 240, 70};
  menu.tutorialCloseButton = &close;
  // Both buttons hide the panel in the same way. Whatever else tells GOT IT from BACK is up to the
  // menu, which holds a pointer to each.
  kit::showOnClick(close, tutorial, false);
  menu.tutorial = &tutorial;
}

void buildWindows(engine::SceneObject& canvas, frontend::UIMain& menu) {
  engine::World& world = canvas.world();
  engine::SceneObject& loading = kit::panel(world, &canvas.transform(), "Loading", kWholeScreen, false);
  kit::text(loading.transform(), "Connecting", "CONNECTING...", {0, 0, 600, 60});
  menu.loadingWindow = &loading;
  engine::SceneObject& error = kit::panel(world, &canvas.transform(), "Connection Error", {0, 0, 640, 320}, false);
  kit::text(error.transform(), "Message", "Could not connect. Check your connection and try again.", {0, 40, 600, 120});
  kit::showOnClick(kit::button(error.transform(), "Close", "OK", {-120, -100, 200, 60}), error, false);
  // Offline play stays one press away whatever the network does.
  engine::Button& offline = kit::button(error.transform(), "Offline", "PLAY OFFLINE", {120, -100, 220, 60});
  kit::showOnClick(offline, error, false);
  // A second handler on the same button, besides the one that hides the window. StartMatch is
  // called on the class, so the handler captures nothing that could be gone by the time of the
  // click.
  kit::onClick(offline, [] { connection::NetworkManagerCustom::StartMatch(connection::NetworkMode::Offline); });
  menu.connectionErrorWindow = &error;
}

// Shown on every visit; it hides itself when there is nothing to bank.
void buildExperienceScreen(engine::SceneObject& canvas, MenuLinks& links) {
  engine::SceneObject& screen = screenHolder(canvas.world(), canvas.transform(), "Experience", true);
  auto& bank = screen.addComponent<progression::Leveling>();
  kit::text(screen.transform(), "Title", "EXPERIENCE", {0, 280, 600, 60});
  // The range of 0 to 1 makes the bar a fraction, so its value has to be scaled before it is set.
  bank.slider = &kit::slider(screen.transform(), "Bar", 0, 1, {0, 180, 900, 40});
  bank.slider->portrait = Rect{0, 180, 640, 40};
  bank.slider->receivesPointer = false;  // shows the bank filling; no player drags it
  bank.progress = &kit::text(screen.transform(), "Progress", "", {0, 130, 400, 40});
  bank.text = &kit::text(screen.transform(), "Unlocks", "", {0, -40, 900, 280});
  bank.text->portrait = Rect{0, -60, 640, 320};
  engine::Button& leave = kit::button(screen.transform(), "Leave", "CONTINUE", {0, -280, 280, 70});
  kit::showOnClick(leave, screen, false);
  bank.button = engine::Ref<engine::SceneObject>(leave.sceneObject());
  // Read later by coverMenuWithScreens; without it the main panel would stay visible behind this
  // screen.
  links.experiencePanel = &screen;
}
}  // namespace

void buildMenu(engine::World& world) {
  engine::SceneObject& camera = buildMainCamera(world);
  camera.transform().setPosition(kMenuCameraPlace);
  camera.transform().lookAt(kMenuCameraLooksAt);
  world.createObject("PoolManager").addComponent<scene::PoolManager>();
  buildConnection(world);
  buildAudio(world);
  // The menu's controller comes first, so its defaults are stored before any screen reads them.
  engine::SceneObject& canvas = world.createObject("Canvas");
  auto& menu = canvas.addComponent<frontend::UIMain>();
  auto& links = canvas.addComponent<MenuLinks>();
  engine::SceneObject& topNavBar = buildMainPanel(canvas, menu, links);
  buildSettings(canvas, menu, links);
  // Needs the bar and the camera made above, so it cannot move ahead of the main panel.
  buildGarage(world, canvas, links, topNavBar, camera);
  buildPriorities(world, canvas, links);
  buildExperienceScreen(canvas, links);
  buildTutorial(canvas, menu);
  // Later objects on a canvas lie over earlier ones, so the loading and error windows come after
  // the screens they must cover.
  buildWindows(canvas, menu);
  // Takes the Play button's object, so menu.playButton must be set by now.
  buildVersionGate(world, canvas.transform(), &menu.playButton->sceneObject());
  buildShell(world, canvas.transform());
  // Runs once the panels are linked, because it reads the pointers as they stand and does not look
  // again.
  coverMenuWithScreens(world, *topNavBar.parentObject(), menu, links);
  buildHangar(world);
}

}  // namespace content
