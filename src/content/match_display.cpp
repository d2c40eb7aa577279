#include "content/match_display.h"

#include <string>

#include "content/match_exit.h"
#include "engine/animator.h"
#include "frontend/ui_aim_area.h"
#include "progression/upgrade_catalogue.h"

namespace content {

namespace {
using engine::Rect;
namespace anchor = engine::anchor;

// The controls in the lower corners, the player's level and health along the
// top (upright, the health over the controls), notices in the middle; the two
// halves of the aim area fill the screen from its sides, under everything
// else, whatever the screen's shape.
const Rect kStickRect{190, 190, 240, 240, anchor::kBottomLeft};
const Rect kFireRect{-190, 190, 220, 220, anchor::kBottomRight};
const Rect kLevelRect{200, -58, 360, 72, anchor::kTopLeft};
const Rect kHealthRect{0, -42, 460, 24, anchor::kTop};
const Rect kHealthPortrait{0, 330, 460, 24, anchor::kBottom};
const Rect kNoticeRect{0, 140, 960, 210};
const Rect kNoticePortrait{0, 60, 680, 210};
const Rect kLoadingTextRect{0, 0, 600, 90};
const Rect kAimLeftRect{.anchor = {0.25f, 0.5f}, .share = {0.5f, 1}};
const Rect kAimRightRect{.anchor = {0.75f, 0.5f}, .share = {0.5f, 1}};
constexpr glm::vec4 kUnseen{1, 1, 1, 0};  // catches pointers, shows nothing

constexpr float kIndicatorSpacing = 34;
// Rows of indicators under the level and health, clear of the ranking board
// in the upper right corner; upright, fewer to a row and lower down.
struct IndicatorRows {
  size_t perRow;
  glm::vec2 first;
};
constexpr IndicatorRows kIndicatorRows{24, {-430, 240}};
constexpr IndicatorRows kPortraitIndicatorRows{20, {-323, 255}};

Rect indicatorRect(const IndicatorRows& rows, size_t i) {
  float column = static_cast<float>(i % rows.perRow), row = static_cast<float>(i / rows.perRow);
  return {rows.first.x + kIndicatorSpacing * column, rows.first.y - kIndicatorSpacing * row, 30, 30};
}

engine::SceneObject& child(engine::World& world, engine::SceneObject& parent, const std::string& name) {
  return world.createObject(name, &parent.transform());
}

template <class W>
W& widget(engine::World& world, engine::SceneObject& parent, const std::string& name, engine::Rect rect) {
  auto& w = child(world, parent, name).addComponent<W>();
  w.rect = rect;
  return w;
}

void buildIndicators(engine::World& world, engine::SceneObject& canvas, frontend::UIGame& ui) {
  engine::SceneObject& parent = child(world, canvas, "Upgrade Progress");
  ui.UpgradeProgressParent = engine::Ref<engine::SceneObject>(parent);
  const std::vector<const progression::UpgradeRow*> rows = progression::catalogue(world).byIndicator();
  for (size_t i = 0; i < rows.size(); ++i) {
    auto& slider = widget<engine::Slider>(world, parent, std::string(rows[i]->name), indicatorRect(kIndicatorRows, i));
    slider.portrait = indicatorRect(kPortraitIndicatorRows, i);
    slider.maxValue = progression::indicatorRange(*rows[i]);
    slider.receivesPointer = false;  // shows progress; no player drags it
    slider.sceneObject().setActive(false);  // shown once its upgrade is granted
    ui.upgradeProgress.emplace_back(slider.sceneObject());
  }
}

void buildAimArea(engine::World& world, engine::SceneObject& canvas, frontend::FollowTarget& camera) {
  for (bool left : {true, false}) {
    const Rect& rect = left ? kAimLeftRect : kAimRightRect;
    auto& area = widget<frontend::UIAimArea>(world, canvas, left ? "Aim Left" : "Aim Right", rect);
    area.tint = kUnseen;
    // Only its horizontal offset matters: it carries the aim.
    auto& content = widget<engine::Widget>(world, area.sceneObject(), "Aim Content", {.share = {1, 1}});
    content.tint = kUnseen;
    content.receivesPointer = false;  // the area under it takes the drag
    area.content = engine::Ref<engine::Widget>(content);
    camera.aimContent.emplace_back(content);
  }
}

void buildStick(engine::World& world, engine::SceneObject& canvas, frontend::UIGame& ui) {
  // The stick hears pointers through the widget on its own object.
  auto& area = widget<engine::Widget>(world, canvas, "Move Joystick", kStickRect);
  area.icon = engine::Icon::stick;
  auto& stick = area.sceneObject().addComponent<frontend::UIJoystick>();
  stick.target = engine::Ref<engine::SceneObject>(child(world, stick.sceneObject(), "Knob"));
  ui.moveControl = engine::Ref<frontend::UIJoystick>(stick);
}

// Last, so it covers the whole display until the local unit is built.
void buildLoadingCover(engine::World& world, engine::SceneObject& canvas, frontend::UIGame& ui) {
  auto& cover = widget<engine::Widget>(world, canvas, "Loading Screen", Rect{.fillsScreen = true});
  widget<engine::Text>(world, cover.sceneObject(), "Loading Text", kLoadingTextRect).text = "LOADING";
  ui.loadingScreen = engine::Ref<engine::SceneObject>(cover.sceneObject());
}
}  // namespace

frontend::UIGame& buildMatchDisplay(engine::World& world, frontend::FollowTarget& camera) {
  engine::SceneObject& canvas = world.createObject("Game Canvas");
  auto& ui = canvas.addComponent<frontend::UIGame>();
  buildAimArea(world, canvas, camera);  // first, so the controls lie above it
  auto& level = widget<engine::Text>(world, canvas, "Level Display", kLevelRect);
  level.sceneObject().addComponent<engine::Animator>();
  ui.killCounter = engine::Ref<engine::Text>(level);
  auto& notice = widget<engine::Text>(world, canvas, "Notice Line", kNoticeRect);
  notice.portrait = kNoticePortrait;
  ui.deathText = engine::Ref<engine::Text>(notice);
  buildStick(world, canvas, ui);
  auto& fire = widget<frontend::UIFireButton>(world, canvas, "Fire", kFireRect);
  fire.label = "FIRE";
  ui.fireButton = engine::Ref<frontend::UIFireButton>(fire);
  auto& health = widget<engine::Slider>(world, canvas, "Local Health", kHealthRect);
  health.portrait = kHealthPortrait;
  health.receivesPointer = false;  // shows health; no player drags it
  ui.LocalPlayerHealthSlider = engine::Ref<engine::Slider>(health);
  buildIndicators(world, canvas, ui);
  buildLoadingCover(world, canvas, ui);
  buildMatchExitWindow(world, canvas, ui);
  return ui;
}

}  // namespace content
