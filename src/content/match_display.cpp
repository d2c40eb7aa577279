#include "content/match_display.h"

#include <string>

#include "combat/shot_table.h"
#include "engine/animator.h"
#include "frontend/ui_aim_area.h"

namespace content {

namespace {
// Perks shown by a lit indicator rather than a charge bar, from index 25 on.
// Indices 25, 27, 30, 31 and 33 are also written by position.
const char* const kPerkIndicators[] = {"Edgy", "Defense", "Overclocked", "Goblin", "Troll", "Focus",
                                       "Power Rerouting", "Ogre", "Timed Contract", "Overburden", "Overloaded"};
constexpr int kTimedContractIndex = 33;
constexpr float kTimedContractRange = 100;  // hits counted before the contract comes due
constexpr float kIndicatorSpacing = 34;
constexpr size_t kIndicatorsPerRow = 24;

engine::SceneObject& child(engine::World& world, engine::SceneObject& parent, const std::string& name) {
  return world.createObject(name, &parent.transform());
}

template <class W>
W& widget(engine::World& world, engine::SceneObject& parent, const std::string& name, engine::Rect rect) {
  auto& w = child(world, parent, name).addComponent<W>();
  w.rect = rect;
  return w;
}

// A charge bar fills up to its row's threshold; a perk's light is 0 or 1.
float indicatorRange(int index) {
  if (index < combat::kCounterRows) return static_cast<float>(combat::kCounterTable[static_cast<size_t>(index)].threshold);
  return index == kTimedContractIndex ? kTimedContractRange : 1.0f;
}

void buildIndicators(engine::World& world, engine::SceneObject& canvas, frontend::UIGame& ui) {
  engine::SceneObject& parent = child(world, canvas, "Upgrade Progress");
  ui.UpgradeProgressParent = engine::Ref<engine::SceneObject>(parent);
  const auto& names = indicatorNames();
  for (size_t i = 0; i < names.size(); ++i) {
    float column = static_cast<float>(i % kIndicatorsPerRow), row = static_cast<float>(i / kIndicatorsPerRow);
    engine::Rect rect{-400 + kIndicatorSpacing * column, 240 - kIndicatorSpacing * row, 30, 30};
    auto& slider = widget<engine::Slider>(world, parent, names[i], rect);
    slider.maxValue = indicatorRange(static_cast<int>(i));
    slider.sceneObject().setActive(false);  // shown once its upgrade is granted
    ui.upgradeProgress.emplace_back(slider.sceneObject());
  }
}

void buildAimArea(engine::World& world, engine::SceneObject& canvas, frontend::FollowTarget& camera) {
  for (const char* side : {"Aim Left", "Aim Right"}) {
    float x = side[4] == 'L' ? -240.0f : 240.0f;
    auto& area = widget<frontend::UIAimArea>(world, canvas, side, {x, 0, 480, 600});
    auto& content = widget<engine::Widget>(world, area.sceneObject(), "Aim Content", {0, 0, 480, 600});
    area.content = engine::Ref<engine::Widget>(content);
    camera.aimContent.emplace_back(content);
  }
}
}  // namespace

const std::vector<std::string>& indicatorNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const combat::CounterRow& row : combat::kCounterTable) out.emplace_back(row.upgrade);
    for (const char* perk : kPerkIndicators) out.emplace_back(perk);
    return out;
  }();
  return names;
}

frontend::UIGame& buildMatchDisplay(engine::World& world, frontend::FollowTarget& camera) {
  engine::SceneObject& canvas = world.createObject("Game Canvas");
  auto& ui = canvas.addComponent<frontend::UIGame>();
  buildAimArea(world, canvas, camera);  // first, so the controls lie above it
  auto& level = widget<engine::Text>(world, canvas, "Level Display", {-380, 280, 200, 40});
  level.sceneObject().addComponent<engine::Animator>();
  ui.killCounter = engine::Ref<engine::Text>(level);
  ui.deathText = engine::Ref<engine::Text>(widget<engine::Text>(world, canvas, "Notice Line", {0, 120, 400, 120}));
  auto& stick = child(world, canvas, "Move Joystick").addComponent<frontend::UIJoystick>();
  stick.target = engine::Ref<engine::SceneObject>(child(world, stick.sceneObject(), "Knob"));
  ui.moveControl = engine::Ref<frontend::UIJoystick>(stick);
  ui.fireButton = engine::Ref<frontend::UIFireButton>(widget<frontend::UIFireButton>(world, canvas, "Fire", {380, -220, 120, 120}));
  ui.LocalPlayerHealthSlider = engine::Ref<engine::Slider>(widget<engine::Slider>(world, canvas, "Local Health", {0, -280, 300, 16}));
  buildIndicators(world, canvas, ui);
  engine::SceneObject& loading = child(world, canvas, "Loading Screen");
  ui.loadingScreen = engine::Ref<engine::SceneObject>(loading);
  return ui;
}

}  // namespace content
