/*
 * Drives the interface widgets through a real World and checks both their state and what they
 * announce. The fixture keeps a World::Scope open for the whole test and has three toggles report
 * into one list, so the order of announcements across toggles can be compared. Tests that look at
 * a click's announcements clear the list after their setup. Destroyed objects are checked after
 * one step of the world, which is when their leaving takes effect.
 */
#include <gtest/gtest.h>

#include "engine/bindings.h"
#include "engine/widgets.h"
#include "engine/world.h"

using engine::Toggle;
using engine::World;

namespace {
constexpr double kFrame = engine::Time::kFixedFrame;

// Three toggles in one exclusive group, each recording what it announced.
class ToggleGroup3 : public ::testing::Test {
 protected:
  // The scope is built from world, so world must stay declared above it; this also makes the scope
  // end before the world is destroyed.
  ToggleGroup3() : scope(world) {
    auto& row = world.createObject("Row");
    group = &row.addComponent<engine::ChoiceGroup>();
    for (int i = 0; i < 3; ++i) {
      Toggle& t = world.createObject("T" + std::to_string(i), &row.transform()).addComponent<Toggle>();
      t.setGroup(group);
      links.push_back(t.valueChanged.subscribe([this, i](bool on) { heard.push_back({i, on}); }));
      toggles.push_back(&t);
    }
  }
  World world;
  World::Scope scope;
  engine::ChoiceGroup* group = nullptr;
  std::vector<Toggle*> toggles;
  // The handles are kept because an ended subscription hears nothing.
  std::vector<engine::Subscription> links;
  std::vector<std::pair<int, bool>> heard;
};
}  // namespace

TEST_F(ToggleGroup3, SwitchingOneOnSwitchesTheOthersOffFirst) {
  toggles[0]->setIsOn(true);
  heard.clear();
  EXPECT_TRUE(toggles[2]->click());
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_TRUE(toggles[2]->isOn());
  // The comparison is ordered: {0, false} has to come before {2, true}, so a listener hears the
  // old choice go before the new one arrives.
  EXPECT_EQ(heard, (std::vector<std::pair<int, bool>>{{0, false}, {2, true}}));
}

TEST_F(ToggleGroup3, ClickingTheOneThatIsOnKeepsItOnUnlessTheGroupAllowsNone) {
  toggles[1]->setIsOn(true);
  heard.clear();
  // The result tells that the click was taken, not that the state changed: here it is true while
  // the toggle stays on and nothing is announced.
  EXPECT_TRUE(toggles[1]->click());
  EXPECT_TRUE(toggles[1]->isOn());
  EXPECT_TRUE(heard.empty());
  group->allowSwitchOff = true;
  toggles[1]->click();
  EXPECT_FALSE(toggles[1]->isOn());
}

TEST_F(ToggleGroup3, OnlyAShownUsableToggleTakesClicks) {
  // Two separate reasons to refuse a click: toggle 0 is unusable on a shown object, toggle 1 is
  // usable on an inactive one.
  toggles[0]->usable = false;
  EXPECT_FALSE(toggles[0]->click());
  toggles[1]->sceneObject().setActive(false);
  EXPECT_FALSE(toggles[1]->click());
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_FALSE(toggles[1]->isOn());
  EXPECT_TRUE(heard.empty());
  // Code may still set what a player cannot click.
  toggles[0]->setIsOn(true);
  EXPECT_TRUE(toggles[0]->isOn());
}

TEST_F(ToggleGroup3, ADestroyedToggleLeavesItsGroup) {
  world.destroy(toggles[2]->sceneObject());
  world.step(kFrame);
  EXPECT_EQ(group->members().size(), 2u);
  // Switching another toggle on makes the group deal with its remaining members, which must no
  // longer include the destroyed one.
  toggles[0]->setIsOn(true);
  EXPECT_TRUE(toggles[0]->isOn());
}

TEST(Widgets, FieldsAndSlidersAnnounceOnlyChanges) {
  World world;
  World::Scope in(world);
  auto& object = world.createObject("Settings");
  auto& field = object.addComponent<engine::TextField>();
  auto& slider = object.addComponent<engine::Slider>();
  std::vector<std::string> texts;
  std::vector<float> values;
  auto a = field.valueChanged.subscribe([&](const std::string& t) { texts.push_back(t); });
  auto b = slider.valueChanged.subscribe([&](float v) { values.push_back(v); });
  field.setText("Rex");
  field.setText("Rex");
  // 2.0 becomes 1.0 and is announced as 1.0, so the next call with 1.0 changes nothing and the
  // list holds one value.
  slider.setValue(2.0f);  // clamped to its range
  slider.setValue(1.0f);
  EXPECT_EQ(texts, std::vector<std::string>{"Rex"});
  EXPECT_EQ(values, std::vector<float>{1.0f});
}

TEST(Widgets, AScrollPanelMovesItsContentAlongItsAxes) {
  World world;
  World::Scope in(world);
  auto& panel = world.createObject("List").addComponent<engine::ScrollPanel>();
  auto& content = world.createObject("Content", &panel.transform());
  panel.content = engine::Ref<engine::SceneObject>(content);
  panel.vertical = false;
  panel.scrollBy({40, 25});
  // Offsets add up on the open axis, 40 - 10 = 30, while 25 and 5 are dropped because vertical is
  // off.
  panel.scrollBy({-10, 5});
  EXPECT_EQ(panel.offset(), glm::vec2(30, 0));
  EXPECT_EQ(content.transform().localPosition(), glm::vec3(30, 0, 0));
}

TEST(Widgets, ABindingEndsWithTheObjectThatHoldsIt) {
  World world;
  World::Scope in(world);
  auto& button = world.createObject("Close").addComponent<engine::Button>();
  auto& holder = world.createObject("Panel");
  int clicks = 0;
  // The subscription is handed to holder, not to the button, so the button outlives it and its
  // second click goes uncounted.
  engine::bind(holder, button.clicked.subscribe([&] { ++clicks; }));
  button.click();
  world.destroy(holder);
  world.step(kFrame);
  button.click();
  EXPECT_EQ(clicks, 1);
}
