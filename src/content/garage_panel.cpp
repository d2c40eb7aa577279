// The garage of the menu: five rows of part cards, one per category, over a
// turntable that shows the chosen machine and turns as the card list and the
// turn area are dragged.
#include "content/menu_scene.h"
#include "content/parts.h"
#include "content/widget_kit.h"
#include "engine/camera.h"
#include "frontend/ui_packed_list.h"
#include "garage/create_torvane.h"
#include "garage/part_card.h"
#include "garage/view_part.h"

namespace content {

namespace {
using garage::Part;
using kit::Rect;

constexpr float kCardWidth = 180;
constexpr float kFirstCardX = -360;
constexpr float kRowHeight = 110;
constexpr glm::vec3 kTurntablePlace{0, 0, 0};
constexpr glm::vec3 kGarageCameraPlace{0, 2.2f, 6};

struct PreviewScene {
  engine::SceneObject* cardPanel = nullptr;
  engine::SceneObject* mainCamera = nullptr;
  engine::SceneObject* garageCamera = nullptr;
  engine::SceneObject* topNavBar = nullptr;
  engine::SceneObject* closePreview = nullptr;
  engine::Text* caption = nullptr;
};

const char* rowTitle(Part category) {
  switch (category) {
    case Part::leg: return "LEGS";
    case Part::shoulder: return "SHOULDERS";
    case Part::cockpit: return "COCKPITS";
    case Part::weapon: return "WEAPONS";
    case Part::back: break;
  }
  return "BACKS";
}

// A card: its face with the part's name, the select control in the row's
// choice group, the chosen marker and the preview control.
void buildCard(engine::SceneObject& row, engine::SceneObject& cards, Part category, int value, const PreviewScene& scene) {
  const std::string name(partTemplateNames(category)[static_cast<size_t>(value)]);
  engine::SceneObject& object = kit::panel(row.world(), &cards.transform(), "Card " + name, {0, 0, 170, 100}, true);
  auto& card = object.addComponent<garage::PartCard>();
  engine::SceneObject& face = kit::panel(row.world(), &object.transform(), "Face", {0, 10, 160, 70}, true);
  kit::panel(row.world(), &face.transform(), "Frame", {0, 0, 160, 70}, true);
  kit::text(face.transform(), "Name", name, {0, -20, 160, 24});
  auto& select = kit::widget<engine::Toggle>(object.transform(), "Select", {-40, -40, 80, 24});
  select.setGroup(row.component<engine::ChoiceGroup>());
  select.sceneObject().setActive(false);  // shown by the card once its part is available
  engine::SceneObject& chosen = kit::text(object.transform(), "Selected", "EQUIPPED", {-40, -40, 80, 24}).sceneObject();
  chosen.setActive(false);
  // Starters are available through their stored keys, the others once unlocked.
  card.alwaysAvailable = false;
  card.id = name;
  card.partCategory = category;
  card.value = value;
  card.selectButton = &select.sceneObject();
  card.selected = &chosen;
  engine::Button& look = kit::button(object.transform(), "Preview", "VIEW", {40, -40, 80, 24});
  auto& view = look.sceneObject().addComponent<garage::viewPart>();
  view.partCard = &card;
  view.topNavBar = scene.topNavBar;
  view.cardPanel = scene.cardPanel;
  view.MainCamera = scene.mainCamera;
  view.inventoryCamera = scene.garageCamera;
  view.closeButton = scene.closePreview;
  view.preview = scene.caption;
  kit::onClick(look, [view = engine::Ref<garage::viewPart>(view)] {
    if (view) view->view();
  });
}

engine::SceneObject& buildRows(engine::SceneObject& cardPanel, const PreviewScene& scene) {
  auto& list = kit::widget<engine::ScrollPanel>(cardPanel.transform(), "Card List", {0, 0, 1200, 560});
  list.vertical = false;
  engine::SceneObject& content = cardPanel.world().createObject("Card Rows", &list.transform());
  list.content = &content;
  for (Part category : garage::kParts) {
    const float y = 220 - static_cast<int>(category) * kRowHeight;
    engine::SceneObject& row = kit::panel(cardPanel.world(), &content.transform(), rowTitle(category), {0, y, 1200, 100}, true);
    row.addComponent<engine::ChoiceGroup>();
    kit::text(row.transform(), "Title", rowTitle(category), {-540, 0, 120, 30});
    // Cards of parts not yet available hide themselves; the others stand together from the left.
    engine::SceneObject& cards = cardPanel.world().createObject("Cards", &row.transform());
    auto& packed = cards.addComponent<frontend::UIPackedList>();
    packed.first = {kFirstCardX, 0};
    packed.step = {kCardWidth, 0};
    for (int value = 0; value < kPartsPerCategory; ++value) buildCard(row, cards, category, value, scene);
  }
  return content;
}

garage::CreateTorvane& buildTurntable(engine::World& world) {
  engine::SceneObject& turntable = world.createObject("Garage Preview");
  turntable.transform().setPosition(kTurntablePlace);
  auto& preview = turntable.addComponent<garage::CreateTorvane>();
  fillPartLists(world, preview);
  return preview;
}

// Closing the preview undoes what viewing a part switched.
void bindClosePreview(engine::Button& close, const PreviewScene& scene) {
  for (engine::SceneObject* shown : {scene.cardPanel, scene.mainCamera, scene.topNavBar}) kit::showOnClick(close, *shown, true);
  for (engine::SceneObject* hidden : {scene.garageCamera, scene.closePreview}) kit::showOnClick(close, *hidden, false);
}
}  // namespace

void buildGarage(engine::World& world, engine::SceneObject& canvas, MenuLinks& links, engine::SceneObject& topNavBar,
                 engine::SceneObject& mainCamera) {
  garage::CreateTorvane& preview = buildTurntable(world);
  engine::SceneObject& garageCamera = world.createObject("Garage Camera");
  garageCamera.transform().setPosition(kGarageCameraPlace);
  garageCamera.transform().lookAt(kTurntablePlace + glm::vec3(0, 1.2f, 0));
  garageCamera.addComponent<engine::Camera>();
  garageCamera.setActive(false);

  engine::SceneObject& garagePanel = kit::panel(world, &canvas.transform(), "Garage", {0, 0, 1280, 720}, false);
  // First, so the cards and the controls lie over it and keep their pointers.
  auto& turnArea = kit::widget<engine::ScrollPanel>(garagePanel.transform(), "Turn Area", {0, 220, 1280, 200});
  turnArea.vertical = false;
  engine::SceneObject& knob = world.createObject("Turn Knob", &turnArea.transform());
  turnArea.content = &knob;
  PreviewScene scene;
  scene.cardPanel = &kit::panel(world, &garagePanel.transform(), "Cards", {0, -40, 1280, 640}, true);
  scene.mainCamera = &mainCamera;
  scene.garageCamera = &garageCamera;
  scene.topNavBar = &topNavBar;
  engine::Button& closePreview = kit::button(garagePanel.transform(), "Close Preview", "BACK", {-520, 300, 160, 60});
  closePreview.sceneObject().setActive(false);
  scene.closePreview = &closePreview.sceneObject();
  scene.caption = &kit::text(garagePanel.transform(), "Preview Caption", "", {420, 200, 380, 160});
  bindClosePreview(closePreview, scene);

  engine::SceneObject& rows = buildRows(*scene.cardPanel, scene);
  preview.content = {&rows, &knob};

  engine::Button& close = kit::button(scene.cardPanel->transform(), "Close", "DONE", {560, 290, 140, 56});
  kit::showOnClick(close, garagePanel, false);
  kit::showOnClick(*links.garage, garagePanel, true);
  links.garagePanel = &garagePanel;
  links.closeGarage = &close;
}

}  // namespace content
