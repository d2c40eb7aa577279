// The garage of the menu: five rows of part cards, one per category, over a
// turntable that shows the chosen machine and turns as the card list and the
// turn area are dragged.
#include <cmath>

#include "content/menu_scene.h"
#include "content/parts.h"
#include "content/widget_kit.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "frontend/ui_packed_list.h"
#include "garage/create_torvane.h"
#include "garage/part_card.h"
#include "garage/view_part.h"

namespace content {

namespace {
using garage::Part;
using kit::Rect;

// Five cards to a row; upright, narrower ones, so a row fits the screen's width.
constexpr float kCardStep = 180;
constexpr float kFirstCardX = -360;
constexpr float kPortraitCardStep = 142;
constexpr float kPortraitFirstCardX = -284;
constexpr float kPortraitNarrowing = 0.8f;  // of a card's widths and offsets across
constexpr float kRowHeight = 110;
constexpr float kPortraitRowHeight = 140;
constexpr glm::vec4 kUnseen{1, 1, 1, 0};
constexpr glm::vec3 kTurntablePlace{0, 0, 0};
constexpr glm::vec3 kGarageCameraPlace{0, 2.2f, 6};

// The objects a card's view control switches or writes to. Each card copies these pointers while
// it is built, so every field must be set before buildRows runs; a later change here reaches no
// card.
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

// A part of a card, narrower on a screen held upright.
template <class W>
W& narrowing(W& widget) {
  Rect upright = widget.rect;
  upright.x *= kPortraitNarrowing;
  upright.width *= kPortraitNarrowing;
  widget.portrait = upright;
  return widget;
}

engine::SceneObject& cardPanel(engine::World& world, engine::Transform& parent, const std::string& name, Rect rect,
                               bool shown) {
  engine::SceneObject& panel = kit::panel(world, &parent, name, rect, shown);
  narrowing(*panel.component<engine::Widget>());
  return panel;
}

// Shows only; the card under it takes the pointer.
engine::SceneObject& showingPanel(engine::World& world, engine::Transform& parent, const std::string& name, Rect rect) {
  engine::SceneObject& panel = cardPanel(world, parent, name, rect, true);
  panel.component<engine::Widget>()->receivesPointer = false;
  return panel;
}

// A pointer let go on the card clicks its select control, which takes it only while shown.
void chooseOnClick(engine::Widget& card, engine::Toggle& select) {
  engine::bind(card.sceneObject(), card.released.subscribe([&card, select = engine::Ref<engine::Toggle>(select)](glm::vec2 at) {
    const Rect& placed = card.placement(card.world().system<engine::Input>().screenSize);
    bool inside = std::abs(at.x) <= placed.width / 2 && std::abs(at.y) <= placed.height / 2;
    if (inside && select) select->click();
  }));
}

// What a part not yet unlocked shows in its card's place.
engine::SceneObject& buildLockedCard(engine::SceneObject& cards, const std::string& name) {
  engine::World& world = cards.world();
  engine::SceneObject& locked = cardPanel(world, cards.transform(), "Locked " + name, {0, 0, 170, 100}, false);
  locked.component<engine::Widget>()->tint = {0.55f, 0.55f, 0.6f, 0.8f};
  locked.component<engine::Widget>()->receivesPointer = false;
  narrowing(kit::text(locked.transform(), "Name", name, {0, 20, 160, 24}));
  narrowing(kit::text(locked.transform(), "Lock", "LOCKED", {0, -22, 160, 26}));
  return locked;
}

// A card: its face with the part's picture and name, the select control in
// the row's choice group, the chosen marker and the preview control. A click
// anywhere else on the card chooses it, as the select control does.
void buildCard(engine::SceneObject& row, engine::SceneObject& cards, Part category, int value, const PreviewScene& scene) {
  const std::string name(partTemplateNames(category)[static_cast<size_t>(value)]);
  engine::SceneObject& object = cardPanel(row.world(), cards.transform(), "Card " + name, {0, 0, 170, 100}, true);
  auto& card = object.addComponent<garage::PartCard>();
  engine::SceneObject& face = showingPanel(row.world(), object.transform(), "Face", {0, 12, 160, 72});
  face.component<engine::Widget>()->tint = kUnseen;
  narrowing(kit::widget<engine::Picture>(face.transform(), "Frame", {0, 10, 160, 52})).subject = partPictureSubject(name);
  narrowing(kit::text(face.transform(), "Name", name, {0, -26, 160, 18}));
  auto& select = narrowing(kit::widget<engine::Toggle>(object.transform(), "Select", {-40, -38, 80, 22}));
  select.setGroup(row.component<engine::ChoiceGroup>());
  select.sceneObject().setActive(false);  // shown by the card once its part is available
  engine::SceneObject& chosen =
      narrowing(kit::text(object.transform(), "Selected", "EQUIPPED", {-40, -38, 80, 22})).sceneObject();
  chosen.setActive(false);
  // Starters are available through their stored keys, the others once unlocked.
  card.alwaysAvailable = false;
  card.id = name;
  card.partCategory = category;
  card.value = value;
  card.selectButton = &select.sceneObject();
  card.selected = &chosen;
  card.lockedCard = &buildLockedCard(cards, name);
  chooseOnClick(*object.component<engine::Widget>(), select);
  engine::Button& look = narrowing(kit::button(object.transform(), "Preview", "VIEW", {40, -38, 80, 22}));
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

// Held flat, a row's title stands on its left and its cards beside it;
// upright, the title stands over the cards.
engine::SceneObject& buildRows(engine::SceneObject& cardPanel, const PreviewScene& scene) {
  engine::World& world = cardPanel.world();
  auto& list = kit::widget<engine::ScrollPanel>(cardPanel.transform(), "Card List", {0, -30, 1200, 560});
  list.portrait = Rect{0, -250, 720, 710};
  list.vertical = false;
  engine::SceneObject& content = world.createObject("Card Rows", &list.transform());
  list.content = &content;
  for (Part category : garage::kParts) {
    const float index = static_cast<float>(category);
    engine::SceneObject& row =
        kit::panel(world, &content.transform(), rowTitle(category), {0, 220 - index * kRowHeight, 1200, 100}, true);
    row.component<engine::Widget>()->portrait = Rect{0, 280 - index * kPortraitRowHeight, 720, 130};
    row.addComponent<engine::ChoiceGroup>();
    kit::text(row.transform(), "Title", rowTitle(category), {-540, 0, 120, 30}).portrait = Rect{-250, 52, 200, 24};
    // Cards of parts not yet available give their places to locked ones; all stand together from the left.
    auto& cards = kit::widget<engine::Widget>(row.transform(), "Cards", {60, 0, 1000, 100});
    cards.portrait = Rect{0, -12, 720, 100};
    cards.tint = kUnseen;
    cards.receivesPointer = false;
    auto& packed = cards.sceneObject().addComponent<frontend::UIPackedList>();
    packed.first = {kFirstCardX, 0};
    packed.step = {kCardStep, 0};
    packed.portraitFirst = glm::vec2(kPortraitFirstCardX, 0);
    packed.portraitStep = glm::vec2(kPortraitCardStep, 0);
    for (int value = 0; value < kPartsPerCategory; ++value) buildCard(row, cards.sceneObject(), category, value, scene);
  }
  return content;
}

// The part lists are filled here, but the preview's content stays unset until buildGarage has both
// the card rows and the knob.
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
  registerPartPictures(world);
  garage::CreateTorvane& preview = buildTurntable(world);
  engine::SceneObject& garageCamera = world.createObject("Garage Camera");
  garageCamera.transform().setPosition(kGarageCameraPlace);
  garageCamera.transform().lookAt(kTurntablePlace + glm::vec3(0, 1.2f, 0));
  garageCamera.addComponent<engine::Camera>();
  garageCamera.setActive(false);

  // Holds the garage over the whole screen and shows the hangar through.
  engine::SceneObject& garagePanel = kit::panel(world, &canvas.transform(), "Garage", {.fillsSafeArea = true}, false);
  garagePanel.component<engine::Widget>()->tint = kUnseen;
  garagePanel.component<engine::Widget>()->receivesPointer = false;
  // First, so the cards and the controls lie over it and keep their pointers.
  auto& turnArea = kit::widget<engine::ScrollPanel>(garagePanel.transform(), "Turn Area",
                                                    {.y = 220, .height = 200, .share = {1, 0}});
  turnArea.portrait = Rect{.y = 360, .height = 400, .share = {1, 0}};
  turnArea.vertical = false;
  engine::SceneObject& knob = world.createObject("Turn Knob", &turnArea.transform());
  turnArea.content = &knob;
  PreviewScene scene;
  scene.cardPanel = &kit::panel(world, &garagePanel.transform(), "Cards", {.share = {1, 1}}, true);
  scene.cardPanel->component<engine::Widget>()->tint = kUnseen;
  scene.cardPanel->component<engine::Widget>()->receivesPointer = false;
  scene.mainCamera = &mainCamera;
  scene.garageCamera = &garageCamera;
  scene.topNavBar = &topNavBar;
  engine::Button& closePreview =
      kit::button(garagePanel.transform(), "Close Preview", "BACK", {100, -50, 160, 60, engine::anchor::kTopLeft});
  closePreview.sceneObject().setActive(false);
  scene.closePreview = &closePreview.sceneObject();
  scene.caption =
      &kit::text(garagePanel.transform(), "Preview Caption", "", {-220, -170, 380, 160, engine::anchor::kTopRight});
  scene.caption->portrait = Rect{0, -300, 680, 240, engine::anchor::kTop};
  bindClosePreview(closePreview, scene);

  engine::SceneObject& rows = buildRows(*scene.cardPanel, scene);
  preview.content = {&rows, &knob};

  engine::Button& close =
      kit::button(scene.cardPanel->transform(), "Close", "DONE", {-100, -50, 160, 60, engine::anchor::kTopRight});
  kit::showOnClick(close, garagePanel, false);
  kit::showOnClick(*links.garage, garagePanel, true);
  links.garagePanel = &garagePanel;
  links.closeGarage = &close;
}

}  // namespace content
