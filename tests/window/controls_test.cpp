// The desktop mappings on a small match display, without a window.
#include <gtest/gtest.h>

#include "engine/input.h"
#include "engine/pointer_router.h"
#include "frontend/desktop_controls.h"
#include "frontend/ui_joystick.h"

namespace {
constexpr float kFrame = 1.0f / 60;
using engine::DeviceState;

// The controls of the match display, named and laid out as the match scene has them.
struct Display : ::testing::Test {
  engine::World world{1};
  frontend::DesktopControls controls;
  DeviceState devices;
  engine::Widget* aim = nullptr;
  engine::Widget* stickWidget = nullptr;
  frontend::UIJoystick* stick = nullptr;
  engine::Button* fire = nullptr;
  std::vector<glm::vec2> aimDrags;
  int aimReleases = 0;
  std::vector<engine::Subscription> subs;

  Display() {
    engine::World::Scope in(world);
    aim = &world.createObject("Aim Area").addComponent<engine::Widget>();
    aim->rect.fillsScreen = true;
    engine::SceneObject& s = world.createObject("Move Joystick");
    stickWidget = &s.addComponent<engine::Widget>();
    stickWidget->rect = {190, 190, 240, 240, engine::anchor::kBottomLeft};
    stick = &s.addComponent<frontend::UIJoystick>();
    fire = &world.createObject("Fire Button").addComponent<engine::Button>();
    fire->rect = {-190, 190, 220, 220, engine::anchor::kBottomRight};
    subs.push_back(aim->dragged.subscribe([this](glm::vec2 at) { aimDrags.push_back(at); }));
    subs.push_back(aim->released.subscribe([this](glm::vec2) { ++aimReleases; }));
    world.step(kFrame);
  }
  void frame() {
    controls.apply(world, devices, kFrame);
    world.step(kFrame);
    devices.mouseMotion = glm::vec2(0);
  }
  glm::vec2 centreOf(const engine::Widget& w) {
    return engine::layoutOnScreen(w.rect, world.statics<engine::Input>().screenSize).centre();
  }
};

struct MoveCase {
  const char* what;
  std::vector<std::string_view> keys;
  std::vector<std::pair<std::string_view, float>> axes;
  glm::vec2 stick;  // (0, 0): the stick is let go
};
}  // namespace

TEST_F(Display, KeysAndTheLeftStickHoldTheMovementStick) {
  const float d = std::sqrt(0.5f);
  const MoveCase cases[] = {
      {"W forward", {"W"}, {}, {0, 1}},
      {"arrow back", {"Down"}, {}, {0, -1}},
      {"two keys go diagonally at full speed", {"A", "W"}, {}, {-d, d}},
      {"opposite keys cancel", {"W", "S"}, {}, {0, 0}},
      {"a half tilt keeps its tilt", {}, {{"leftx", 0.5f}}, {0.5f, 0}},
      {"pads count y downwards", {}, {{"lefty", -1.0f}}, {0, 1}},
      {"inside the dead zone is rest", {}, {{"leftx", 0.1f}}, {0, 0}},
      {"nothing held", {}, {}, {0, 0}},
  };
  for (const MoveCase& c : cases) {
    devices.keys = c.keys;
    devices.padAxes = c.axes;
    frame();
    bool moving = c.stick != glm::vec2(0);
    EXPECT_EQ(stick->isDragging, moving) << c.what;
    EXPECT_NEAR(stick->position.x, c.stick.x, 1e-4f) << c.what;
    EXPECT_NEAR(stick->position.y, c.stick.y, 1e-4f) << c.what;
  }
}

TEST_F(Display, SpaceTheTriggerOrTheLeftButtonAwayFromControlsHoldTheFireControl) {
  devices.keys = {"Space"};
  frame();
  EXPECT_TRUE(fire->held());
  devices.keys.clear();
  devices.padAxes = {{"righttrigger", 0.3f}};
  frame();
  EXPECT_FALSE(fire->held()) << "a light touch of the trigger";
  devices.padAxes = {{"righttrigger", 0.9f}};
  frame();
  EXPECT_TRUE(fire->held());
  devices.padAxes.clear();
  devices.mouse = {640, 300};  // over the aim area only
  devices.mouseInWindow = true;
  devices.mouseButtons = {"left"};
  frame();
  EXPECT_TRUE(fire->held());
  devices.mouseButtons.clear();
  frame();
  EXPECT_FALSE(fire->held());
}

TEST_F(Display, TheLeftButtonOnTheStickDragsItInsteadOfFiring) {
  devices.mouse = centreOf(*stickWidget);
  devices.mouseInWindow = true;
  devices.mouseButtons = {"left"};
  frame();
  devices.mouse += glm::vec2(30, 0);
  devices.mouseMotion = {30, 0};
  frame();
  EXPECT_TRUE(stick->isDragging);
  EXPECT_NEAR(stick->position.x, 30.0f / stick->radius, 1e-3f);
  EXPECT_FALSE(fire->held());
  devices.mouseButtons.clear();
  frame();
  EXPECT_FALSE(stick->isDragging);
}

TEST_F(Display, TheMouseOverTheAimAreaDragsItInInterfaceUnitsAndTheDragEndsAtRest) {
  devices.mouse = {640, 300};
  devices.mouseInWindow = true;
  devices.mouseMotion = {64, 0};
  frame();
  ASSERT_FALSE(aimDrags.empty());
  EXPECT_NEAR(aimDrags.back().x, 64, 1e-3f);
  // On a screen twice the reference, the same motion is half the drag.
  world.statics<engine::Input>().screenSize = {2560, 1440};
  devices.mouseMotion = {64, 0};
  frame();
  EXPECT_NEAR(aimDrags.back().x, 96, 1e-3f);
  for (int i = 0; i < 20; ++i) frame();
  EXPECT_EQ(aimReleases, 1);
  // Over the fire control the mouse does not aim.
  size_t drags = aimDrags.size();
  devices.mouse = centreOf(*fire);
  devices.mouseMotion = {64, 0};
  frame();
  EXPECT_EQ(aimDrags.size(), drags);
}

TEST_F(Display, EscapeIsTheBackKeyForOneFrame) {
  auto& input = world.statics<engine::Input>();
  devices.keys = {"Escape"};
  frame();
  EXPECT_TRUE(input.wentDown(engine::control::kBack, world.time().frameCount()));
  frame();
  EXPECT_TRUE(input.held(engine::control::kBack));
  EXPECT_FALSE(input.wentDown(engine::control::kBack, world.time().frameCount()));
  devices.keys.clear();
  devices.padButtons = {"b"};
  frame();
  frame();
  devices.padButtons.clear();
  frame();
  EXPECT_FALSE(input.held(engine::control::kBack));
}
