// The desktop mappings on a small match display, without a window.
#include <gtest/gtest.h>

#include "engine/input.h"
#include "engine/pointer_router.h"
#include "engine/widget_layout.h"
#include "frontend/back_button.h"
#include "frontend/desktop_controls.h"
#include "frontend/ui_aim_area.h"
#include "frontend/ui_fire_button.h"
#include "frontend/ui_joystick.h"

namespace {
// Each frame() moves the world on by this much, so the 20 frames waited for in the aim test come
// to a third of a second.
constexpr float kFrame = 1.0f / 60;
using engine::DeviceState;

// The controls of the match display, named and laid out as the match scene has them.
struct Display : ::testing::Test {
  // Declared first and so destroyed last: the pointers and subscriptions below refer to things
  // that live in this world.
  engine::World world{1};
  frontend::DesktopControls controls;
  DeviceState devices;
  engine::Widget* aim = nullptr;
  // The stick is a component beside a plain widget, while the aim area and the fire button are
  // widgets themselves. Its place on the screen therefore has to be asked of this one.
  engine::Widget* stickWidget = nullptr;
  frontend::UIJoystick* stick = nullptr;
  frontend::UIFireButton* fire = nullptr;
  // Each entry is the whole way dragged since the drag began, not the step of one frame, so tests
  // read the last one.
  std::vector<glm::vec2> aimDrags;
  int aimReleases = 0;
  // Declared after the vector and the counter its callbacks write to, so it is destroyed before
  // them.
  std::vector<engine::Subscription> subs;

  Display() {
    engine::World::Scope in(world);
    aim = &world.createObject("Aim Left").addComponent<frontend::UIAimArea>();
    aim->rect.fillsScreen = true;
    engine::SceneObject& s = world.createObject("Move Joystick");
    stickWidget = &s.addComponent<engine::Widget>();
    stickWidget->rect = {190, 190, 240, 240, engine::anchor::kBottomLeft};
    stick = &s.addComponent<frontend::UIJoystick>();
    fire = &world.createObject("Fire").addComponent<frontend::UIFireButton>();
    fire->rect = {-190, 190, 220, 220, engine::anchor::kBottomRight};
    subs.push_back(aim->dragged.subscribe([this](glm::vec2 at) { aimDrags.push_back(at); }));
    subs.push_back(aim->released.subscribe([this](glm::vec2) { ++aimReleases; }));
    world.step(kFrame);
  }
  // The controls go first, so the world's step already sees this frame's input. Only the mouse
  // motion is cleared afterwards, being a change and not a state. Keys, buttons, axes, wheel,
  // typed text and erasures stay as set and act again in the next frame unless the test clears
  // them.
  void frame() {
    controls.apply(world, devices, kFrame);
    world.step(kFrame);
    devices.mouseMotion = glm::vec2(0);
  }
  // Uses the screen size at the time of the call, so a centre must be asked for again after a test
  // changes that size.
  glm::vec2 centreOf(const engine::Widget& w) {
    return engine::screenRectOf(w, world.system<engine::Input>().screenSize).centre();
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
  // Two keys add up to (-1, 1), which is √2 long. Brought back to length 1, each part is √0.5,
  // about 0.707.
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
  // All rows run on one display, so each also checks the change from the row before: the
  // cancelling keys follow a held diagonal and must let the stick go. Keys and axes are both
  // overwritten, so nothing is left over from an earlier row.
  for (const MoveCase& c : cases) {
    devices.keys = c.keys;
    devices.padAxes = c.axes;
    frame();
    // A row that expects (0, 0) wants the stick released, not held at its centre.
    bool moving = c.stick != glm::vec2(0);
    EXPECT_EQ(stick->isDragging, moving) << c.what;
    EXPECT_NEAR(stick->position.x, c.stick.x, 1e-4f) << c.what;
    EXPECT_NEAR(stick->position.y, c.stick.y, 1e-4f) << c.what;
  }
}

// With the exit window open the player answers it: keys, sticks and the
// trigger drive nothing under it until it closes again.
TEST_F(Display, WhileTheExitWindowIsOpenNothingDrivesTheUnit) {
  engine::SceneObject* window = nullptr;
  {
    engine::World::Scope in(world);
    window = &world.createObject("Exit Window");
    auto& back = world.createObject("Back Key").addComponent<frontend::backButton>();
    back.exitWindow = engine::Ref<engine::SceneObject>(*window);
  }
  world.step(kFrame);
  // One input for each of the three controls: W for the stick, Space for the fire button and the
  // right stick for the aim area.
  devices.keys = {"W", "Space"};
  devices.padAxes = {{"rightx", 1.0f}};
  frame();
  EXPECT_FALSE(stick->isDragging) << "the stick rests";
  EXPECT_FALSE(fire->held()) << "nothing fires";
  EXPECT_TRUE(aimDrags.empty()) << "the turret stays";
  // The keys and the axis are still held in devices, so the next frame must pick them up without a
  // new press.
  window->setActive(false);  // STAY, or the back key again
  frame();
  EXPECT_TRUE(stick->isDragging);
  EXPECT_TRUE(fire->held());
  EXPECT_FALSE(aimDrags.empty());
}

TEST_F(Display, SpaceTheTriggerOrTheLeftButtonAwayFromControlsHoldTheFireControl) {
  devices.keys = {"Space"};
  frame();
  EXPECT_TRUE(fire->held());
  // Each source is cleared before the next is tried, so that only the one under test can hold the
  // button.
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
  // The place and the motion of the mouse are separate fields, and a test that moves the pointer
  // sets both. Pressed at the centre and moved 30 to the right, the stick stands at 30 / radius.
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
  world.system<engine::Input>().screenSize = {2560, 1440};
  // The drag goes on from the first motion: 64 units, then 64 pixels at scale 2, which are 32
  // more, give 96.
  devices.mouseMotion = {64, 0};
  frame();
  EXPECT_NEAR(aimDrags.back().x, 96, 1e-3f);
  // No motion arrives in these frames, so the drag ends by itself, and the count shows that it
  // ends once and not in each resting frame.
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
  auto& input = world.system<engine::Input>();
  devices.keys = {"Escape"};
  frame();
  EXPECT_TRUE(input.keyDown(engine::keys::kBack));
  frame();
  EXPECT_TRUE(input.key(engine::keys::kBack));
  EXPECT_FALSE(input.keyDown(engine::keys::kBack));
  devices.keys.clear();
  // B takes over in the same frame in which Escape is let go. The second frame shows that B alone
  // keeps the key held.
  devices.padButtons = {"b"};
  frame();
  frame();
  EXPECT_TRUE(input.key(engine::keys::kBack)) << "B holds the back key too";
  devices.padButtons.clear();
  frame();
  EXPECT_FALSE(input.key(engine::keys::kBack));
}

TEST_F(Display, EveryKeyReachesTheWorldsInputByNameAndMovementAsItsAxes) {
  auto& input = world.system<engine::Input>();
  // Devices name the letter keys in capitals, the world's input in small letters. W also drives
  // the Vertical axis.
  devices.keys = {"Q", "W"};
  frame();
  EXPECT_TRUE(input.keyDown("q"));
  EXPECT_TRUE(input.key("w"));
  EXPECT_NEAR(input.axis("Vertical"), 1, 1e-4f);
  EXPECT_NEAR(input.axis("Horizontal"), 0, 1e-4f);
  devices.keys = {"W"};
  frame();
  EXPECT_FALSE(input.key("q")) << "a key let go is let go on the input too";
  EXPECT_TRUE(input.key("w"));
  EXPECT_FALSE(input.keyDown("w")) << "a key held on goes down once";
  devices.keys.clear();
  devices.padAxes = {{"leftx", -0.5f}};
  frame();
  EXPECT_FALSE(input.key("w"));
  EXPECT_NEAR(input.axis("Horizontal"), -0.5f, 1e-4f);
  EXPECT_NEAR(input.axis("Vertical"), 0, 1e-4f);
}

TEST_F(Display, TheWheelScrollsTheListUnderTheMouseAlongItsAxis) {
  engine::World::Scope in(world);
  auto& list = world.createObject("List").addComponent<engine::ScrollPanel>();
  list.rect = {0, 0, 400, 300};
  list.horizontal = false;
  list.content = &world.createObject("Entries", &list.transform());
  world.step(kFrame);
  devices.mouseInWindow = true;
  devices.mouse = centreOf(list);
  devices.wheel = {0, -2};  // two notches down
  frame();
  // Cleared by hand, since frame() leaves the wheel as it is and a further frame would scroll two
  // more notches.
  devices.wheel = glm::vec2(0);
  EXPECT_NEAR(list.offset().y, 2 * frontend::DesktopControls::kWheelStep, 1e-3f) << "the content moves up";
  devices.mouse = {5, 5};  // beside the list
  devices.wheel = {0, -2};
  frame();
  devices.wheel = glm::vec2(0);
  EXPECT_NEAR(list.offset().y, 2 * frontend::DesktopControls::kWheelStep, 1e-3f);
}

TEST_F(Display, AClickedTextFieldTakesWhatIsTypedUntilReturnOrAClickElsewhere) {
  engine::World::Scope in(world);
  auto& name = world.createObject("Name").addComponent<engine::TextField>();
  name.rect = {0, 200, 400, 50};
  name.setText("Ann");
  world.step(kFrame);
  devices.mouseInWindow = true;
  devices.mouse = centreOf(name);
  devices.mouseButtons = {"left"};
  // A click takes two frames, one with the button down and one with it up.
  frame();
  devices.mouseButtons.clear();
  frame();
  EXPECT_TRUE(name.editing);
  EXPECT_FALSE(fire->held()) << "a click on a field does not fire";
  devices.typed = "a\xc3\xa9";  // "aé"
  frame();
  devices.typed.clear();
  EXPECT_EQ(name.text(), "Anna\xc3\xa9");
  // Counts letters, not bytes: two erasures take away three bytes here and leave "Ann".
  devices.erased = 2;  // back over the two-byte letter and the "a"
  frame();
  devices.erased = 0;
  EXPECT_EQ(name.text(), "Ann");
  // With the three letters already there 43 are offered, and the text stops at kMaxTyped.
  devices.typed = std::string(40, 'x');
  frame();
  devices.typed.clear();
  EXPECT_EQ(name.text().size(), engine::TextField::kMaxTyped);
  devices.keys = {"Return"};
  frame();
  devices.keys.clear();
  EXPECT_FALSE(name.editing);
  devices.typed = "y";
  frame();
  EXPECT_EQ(name.text().size(), engine::TextField::kMaxTyped) << "typing ended";
  // A click on the field and then beside it ends the typing too.
  devices.typed.clear();
  // The mouse still lies over the field from the first click, so this one opens it again.
  devices.mouseButtons = {"left"};
  frame();
  devices.mouseButtons.clear();
  frame();
  ASSERT_TRUE(name.editing);
  devices.mouse = centreOf(*stickWidget);
  devices.mouseButtons = {"left"};
  frame();
  devices.mouseButtons.clear();
  frame();
  EXPECT_FALSE(name.editing);
}
