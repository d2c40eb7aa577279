/*
 * Tests the garage's turntable preview by itself, without cards or prefs. The fixture gives the
 * preview its part lists and two panels; tests then call Create with five indices, move the panels
 * and step the world. Create swaps the machine at once but leaves destroying the old one to the
 * next frame, while the panels' positions set the turntable's heading each frame. That is why most
 * checks come after a step.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "garage/create_torvane.h"
#include "part_fixture.h"

using engine::SceneObject;
using engine::World;
using garage::CreateTorvane;

namespace {
constexpr double kFrame = engine::Time::kFixedFrame;

// The garage's turntable with its two scrolling panels.
class Preview : public ::testing::Test {
 protected:
  Preview() : scope(world) {
    lists = garage_test::registerTestParts(world);
    World::BuildScope build(world);  // lists and panels set before the preview wakes, as in a scene
    left = &world.createObject("PanelA");
    right = &world.createObject("PanelB");
    turntable = &world.createObject("Turntable");
    preview = &turntable->addComponent<CreateTorvane>();
    static_cast<garage::PartLists&>(*preview) = lists;
    preview->content = {left, right};
  }
  void panelsAt(float a, float b) {
    left->transform().setLocalPosition({a, 0, 0});
    right->transform().setLocalPosition({b, 0, 0});
  }
  World world;
  World::Scope scope;
  garage::PartLists lists;
  SceneObject *left = nullptr, *right = nullptr, *turntable = nullptr;
  CreateTorvane* preview = nullptr;
};
}  // namespace

TEST_F(Preview, WakingMakesItTheInstanceOfItsWorld) {
  EXPECT_EQ(CreateTorvane::GetInstance(), preview);
  // This preview gets no lists or panels; waking alone is enough to replace the instance.
  auto& later = world.createObject("Second").addComponent<CreateTorvane>();
  EXPECT_EQ(CreateTorvane::GetInstance(), &later) << "the last preview to wake wins";
  World other;
  World::Scope in(other);
  // The instance belongs to the current world, so one with no preview yields null although the
  // fixture's world has two.
  EXPECT_EQ(CreateTorvane::GetInstance(), nullptr);
}

TEST_F(Preview, ShowsNothingUntilTheFirstChoice) {
  world.step(kFrame);
  EXPECT_FALSE(preview->createdTorvane);
  EXPECT_EQ(turntable->transform().childCount(), 0);
}

TEST_F(Preview, EachCreateReplacesTheMachineShown) {
  preview->Create(0, 0, 0, 0, 0);
  // A Ref, not a plain pointer, because it turns false when its object is destroyed, which the
  // check after the step relies on.
  engine::Ref<SceneObject> first = preview->createdTorvane;
  preview->Create(1, 1, 1, 1, 1);
  ASSERT_EQ(turntable->transform().childCount(), 1) << "the old machine leaves the turntable at once";
  EXPECT_EQ(&turntable->transform().child(0).sceneObject(), preview->createdTorvane.get());
  // The machine is known by its leg, the root on which the other parts hang.
  EXPECT_EQ(preview->createdTorvane->templateName(), "leg1");
  EXPECT_FALSE(first->activeFlag()) << "and is hidden until it is destroyed";
  world.step(kFrame);
  EXPECT_FALSE(first);
  EXPECT_EQ(turntable->transform().childCount(), 1);
}

// A half-built machine is still the one shown, so the next choice clears it.
TEST_F(Preview, AStoppedBuildIsClearedByTheNextChoice) {
  // Only weapons 0 and 1 are registered, so index 5 stops the build after the leg has been placed.
  preview->Create(0, 0, 0, 5, 0);
  ASSERT_TRUE(preview->createdTorvane);
  preview->Create(0, 0, 0, 1, 0);
  world.step(kFrame);
  EXPECT_EQ(turntable->transform().childCount(), 1);
}

TEST_F(Preview, PanelPositionsTurnThePreviewEveryFrame) {
  preview->Create(0, 0, 0, 0, 0);
  struct Case {
    float a, b, yaw;
  } cases[] = {{0, 0, 0}, {40, 60, -75}, {-40, -60, 75}, {100, -100, 0}, {120, 0, -90}};
  for (const auto& c : cases) {
    panelsAt(c.a, c.b);
    world.step(kFrame);
    EXPECT_FLOAT_EQ(preview->turntableYaw(), c.yaw);
    // Comparing forward vectors avoids the wrap of Euler angles, where -75 reads as 285.
    glm::vec3 expected = engine::eulerDegrees(0, c.yaw, 0) * glm::vec3(0, 0, 1);
    EXPECT_TRUE(glm::all(glm::epsilonEqual(turntable->transform().forward(), expected, 1e-5f))) << c.a << ", " << c.b;
    EXPECT_TRUE(glm::all(glm::epsilonEqual(preview->createdTorvane->transform().forward(), expected, 1e-5f)))
        << "the machine turns with the turntable";
  }
}

// The yaw is set, not added: a turntable that starts turned faces the panels' yaw.
TEST_F(Preview, TheTurnIsAbsoluteNotAccumulated) {
  turntable->transform().setRotation(engine::eulerDegrees(0, 33, 0));
  panelsAt(40, 60);
  // Many frames with still panels: a turn added per frame would drift away from 285, and the
  // starting 33 degrees must not show either.
  world.run(0.5);
  EXPECT_NEAR(turntable->transform().eulerAngles().y, 360 - 75, 1e-3f);
}

TEST_F(Preview, WithoutBothPanelsThePreviewKeepsItsHeading) {
  turntable->transform().setRotation(engine::eulerDegrees(0, 20, 0));
  // One panel is not enough to give a yaw, so the heading of 20 set by hand must survive the
  // frame.
  preview->content = {left};
  world.step(kFrame);
  EXPECT_NEAR(turntable->transform().eulerAngles().y, 20, 1e-3f);
  preview->content = {left, right};
  world.destroy(*right);
  world.step(kFrame);  // the panel is gone at the end of this frame
  // Set again because the right panel still existed during the last frame, which could turn the
  // table. The next step is the first one without it.
  turntable->transform().setRotation(engine::eulerDegrees(0, 20, 0));
  world.step(kFrame);
  EXPECT_NEAR(turntable->transform().eulerAngles().y, 20, 1e-3f);
}
