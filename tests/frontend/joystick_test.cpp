/*
 * Checks an on-screen stick in a bare world, without a match: how a finger's offset becomes a knob
 * position and an output vector, and when that vector is reported. Drags are fed to the stick
 * directly or through a widget on the same object, and the fixture records what the stick sends
 * out. The knob and the output change at once on a drag, while reports come from stepping the
 * world.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/widgets.h"
#include "engine/world.h"
#include "frontend/ui_joystick.h"

namespace {

// Member order matters: the scope needs the world built first, and the subscriptions come last so
// that they are destroyed before the records their callbacks write to.
class Stick : public ::testing::Test {
 protected:
  Stick() : scope(world) {
    engine::SceneObject& o = world.createObject("Move Joystick");
    stick = &o.addComponent<frontend::UIJoystick>();
    knob = &world.createObject("Knob", &o.transform());
    stick->target = engine::Ref<engine::SceneObject>(*knob);
    drag = stick->onDrag.subscribe([this](glm::vec2 v) { reports.push_back(v); });
    ended = stick->onDragEnd.subscribe([this] { ++ends; });
  }
  glm::vec3 knobAt() const { return knob->transform().localPosition(); }
  engine::World world;
  engine::World::Scope scope;
  frontend::UIJoystick* stick = nullptr;
  engine::SceneObject* knob = nullptr;
  std::vector<glm::vec2> reports;
  int ends = 0;
  engine::Subscription drag, ended;
};

}  // namespace

TEST_F(Stick, TheKnobFollowsTheFingerWithinTheRadiusAndTheOutputIsAtMostOne) {
  struct Case {
    glm::vec2 finger;
    glm::vec3 knob;
    glm::vec2 output;
  };
  // The radius is 50. A finger at (-60, 80) is 100 away, so the knob is pulled back by half to
  // (-30, 40), and dividing by 50 gives (-0.6, 0.8). The rows share one hold, so each offset
  // replaces the last instead of adding to it.
  const Case cases[] = {
      {{100, 0}, {50, 0, 0}, {1, 0}},
      {{0, 25}, {0, 25, 0}, {0, 0.5f}},
      {{-30, -40}, {-30, -40, 0}, {-0.6f, -0.8f}},  // exactly on the rim
      {{-60, 80}, {-30, 40, 0}, {-0.6f, 0.8f}},
  };
  stick->BeginDrag();
  for (const Case& c : cases) {
    stick->Drag(c.finger);
    EXPECT_NEAR(glm::length(knobAt() - c.knob), 0, 1e-4f) << c.finger.x << "," << c.finger.y;
    EXPECT_NEAR(glm::length(stick->position - c.output), 0, 1e-5f) << c.finger.x << "," << c.finger.y;
  }
}

// Sticks too small to work give less; at a radius of exactly 2 nothing.
TEST(StickOutput, ShrinksForSticksOfARadiusOfTwoOrLess) {
  struct Case {
    float radius;
    glm::vec2 knob;
    glm::vec2 output;
  };
  // Each knob sits on its rim, so the output's length shows the reduction alone. It does not fall
  // steadily: 1.5 gives nothing, yet 0.5 gives a third. Radius 0 must give zero, as a NaN from 0 /
  // 0 would fail the comparison.
  const Case cases[] = {{50, {50, 0}, {1, 0}},   {3, {0, 3}, {0, 1}},       {2, {2, 0}, {0, 0}},
                        {1.5f, {1.5f, 0}, {0, 0}}, {0.5f, {0.5f, 0}, {1.0f / 3, 0}}, {0, {0, 0}, {0, 0}}};
  for (const Case& c : cases)
    EXPECT_NEAR(glm::length(frontend::UIJoystick::output(c.knob, c.radius) - c.output), 0, 1e-5f) << c.radius;
}

TEST_F(Stick, AHeldFingerReportsEveryFrameAndTheReleaseCentresEverything) {
  stick->BeginDrag();
  stick->Drag({100, 0});
  // Three steps give exactly three reports, so the drag itself sends none.
  for (int i = 0; i < 3; ++i) world.step(1.0 / 60);
  EXPECT_EQ(reports, (std::vector<glm::vec2>(3, {1, 0}))) << "held still, the same vector every frame";
  stick->EndDrag();
  EXPECT_EQ(stick->position, glm::vec2(0));
  EXPECT_EQ(knobAt(), glm::vec3(0));
  EXPECT_EQ(ends, 1);
  world.step(1.0 / 60);
  EXPECT_EQ(reports.size(), 3u) << "no reports once released";
}

// A finger that comes down off the centre and lifts again without moving
// walks the unit nowhere: only its movement carries the knob.
TEST_F(Stick, ATapLeavesTheKnobCentredUntilTheFingerMoves) {
  auto& pad = stick->sceneObject().addComponent<engine::Widget>();
  int begins = 0;
  // Declared after the counter its callback refers to, so it is destroyed first.
  engine::Subscription began = stick->onDragBegin.subscribe([&] { ++begins; });
  world.step(1.0 / 60);  // the stick starts and hears its widget
  pad.pointerPressed({40, 0});
  world.step(1.0 / 60);
  EXPECT_EQ(begins, 1);
  EXPECT_TRUE(stick->isDragging);
  EXPECT_EQ(knobAt(), glm::vec3(0));
  EXPECT_EQ(reports, std::vector<glm::vec2>{glm::vec2(0)}) << "held, but not moved";
  // The knob lands at (0, 25), not (40, 25): where the finger came down adds nothing.
  pad.pointerDragged({0, 25});
  world.step(1.0 / 60);
  EXPECT_NEAR(glm::length(knobAt() - glm::vec3(0, 25, 0)), 0, 1e-4f);
  EXPECT_NEAR(glm::length(reports.back() - glm::vec2(0, 0.5f)), 0, 1e-5f);
  pad.pointerReleased({0, 25}, true);
  EXPECT_EQ(ends, 1);
}
