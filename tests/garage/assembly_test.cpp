/*
 * Builds machines from small registered parts and checks how TorvaneBuilder joins them and what it
 * hands back. The leg hangs on the unit, the shoulder on the leg, the cockpit and two copies of
 * the weapon on the shoulder, and the back on the cockpit. Indices are passed in the order leg,
 * shoulder, cockpit, weapon, back, but the back is built before the weapons, which decides what is
 * left after a failure. The tests compare the returned Assembly with the tree under the unit, and
 * the failure cases also read the world's log.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "garage/torvane_builder.h"
#include "part_fixture.h"

using engine::SceneObject;
using engine::LogLevel;
using engine::World;
using garage::Assembly;
using garage::TorvaneBuilder;
using garage_test::partsUnder;
using garage_test::slotOf;

namespace {
// Compares each component on its own with a tolerance of 0.0001, enough for the rounding of
// chained rotations.
bool near(glm::vec3 a, glm::vec3 b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }


// A unit standing somewhere in the arena, turned, with its builder.
class Assembling : public ::testing::Test {
 protected:
  Assembling() : scope(world) {
    lists = garage_test::registerTestParts(world);
    unit = &world.createObject("Unit");
    unit->transform().setPosition({5, 0, 3});
    unit->transform().setRotation(engine::eulerDegrees(0, 30, 0));
    builder = &unit->addComponent<TorvaneBuilder>();
    // Assigning through the base class fills just the builder's lists and leaves the rest of the
    // component alone.
    static_cast<garage::PartLists&>(*builder) = lists;
  }
  World world;
  World::Scope scope;
  garage::PartLists lists;
  SceneObject* unit = nullptr;
  TorvaneBuilder* builder = nullptr;
};
}  // namespace

TEST_F(Assembling, FirstOfEveryListGivesOneOfEachPartAndTwoCopiesOfTheWeapon) {
  Assembly made = builder->assembleParts(0, 0, 0, 0, 0);
  ASSERT_TRUE(made.complete);
  EXPECT_EQ(partsUnder(*unit), (std::vector<std::string>{"leg0", "shoulder0", "cockpit0", "back0", "weapon0", "weapon0"}));
  // The other five parts are deeper in the tree, which is what lets the upper body turn without
  // the legs.
  EXPECT_EQ(unit->transform().childCount(), 1) << "only the leg hangs on the unit itself";
  EXPECT_EQ(made.leg->name(), "leg0(Clone)");
}

TEST_F(Assembling, EachPartHangsOnItsConnector) {
  Assembly made = builder->assembleParts(1, 0, 1, 0, 1);
  ASSERT_TRUE(made.complete);
  EXPECT_EQ(made.leg->parentObject(), unit);
  EXPECT_EQ(made.shoulder->transform().parent(), &slotOf(*made.leg, 0));
  EXPECT_EQ(made.cockpit->transform().parent(), &slotOf(*made.shoulder, 0));
  EXPECT_EQ(made.back->transform().parent(), &slotOf(*made.cockpit, 0));
  // Slot 0 of the shoulder carries the cockpit, so the weapons take slots 1 and 2, and their order
  // here is also that of the first two shot origins.
  EXPECT_EQ(made.weapons[0]->transform().parent(), &slotOf(*made.shoulder, 1));
  EXPECT_EQ(made.weapons[1]->transform().parent(), &slotOf(*made.shoulder, 2));
  EXPECT_EQ(made.leg->templateName(), "leg1");
  EXPECT_EQ(made.back->templateName(), "back1");
}

// The unit takes its turret pivot, shot origins and camera target from here.
TEST_F(Assembling, WiresTurretMuzzlesAndCameraTarget) {
  Assembly made = builder->assembleParts(0, 1, 0, 1, 0);
  ASSERT_TRUE(made.complete);
  // This is the slot the shoulder hangs on. Because the turret is that very object, turning it
  // carries along everything mounted above the leg.
  SceneObject& pivot = slotOf(*made.leg, 0).sceneObject();
  EXPECT_EQ(made.turret.get(), &pivot);
  EXPECT_EQ(made.cameraTarget.get(), &pivot);
  EXPECT_EQ(made.shotPos[0].get(), &slotOf(*made.weapons[0], 0).sceneObject());
  EXPECT_EQ(made.shotPos[1].get(), &slotOf(*made.weapons[1], 0).sceneObject());
  // The third origin is the cockpit's, not a weapon's.
  EXPECT_EQ(made.shotPos[2].get(), &slotOf(*made.cockpit, 1).sceneObject());
}

TEST_F(Assembling, PartsStartOnTheirMountAndFollowIt) {
  Assembly made = builder->assembleParts(0, 0, 0, 0, 0);
  for (SceneObject* part : {made.leg.get(), made.shoulder.get(), made.cockpit.get(), made.back.get(),
                           made.weapons[0].get(), made.weapons[1].get()}) {
    EXPECT_TRUE(near(part->transform().localPosition(), {0, 0, 0})) << part->name();
    // A quaternion and its negative are the same rotation, so the absolute value of the dot
    // product with the identity is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(part->transform().localRotation(), glm::quat(1, 0, 0, 0))), 1, 1e-5f);
  }
  // Unit at (5, 0, 3) turned 30 degrees; the muzzle of the left weapon in unit space is (-1, 1, 1.2).
  glm::vec3 expected = unit->transform().toWorldPoint({-1, 1, 1.2f});
  // The unit is both moved and turned, so a part placed in world space instead of on its mount
  // would miss this point.
  EXPECT_TRUE(near(made.shotPos[0]->transform().position(), expected));
}

// Turning the turret turns the whole upper body while the legs keep heading.
TEST_F(Assembling, TurningTheTurretTurnsEverythingAboveTheLegs) {
  Assembly made = builder->assembleParts(0, 0, 0, 0, 0);
  // Taken before the turn, as the heading to compare with afterwards.
  glm::vec3 legForward = made.leg->transform().forward();
  // This sets the world rotation, so the unit's own 30 degrees are replaced and not added: forward
  // ends up at exactly +X.
  made.turret->transform().setRotation(engine::eulerDegrees(0, 90, 0));
  EXPECT_TRUE(near(made.leg->transform().forward(), legForward));
  EXPECT_TRUE(near(made.weapons[0]->transform().forward(), {1, 0, 0}));
  EXPECT_TRUE(near(made.cockpit->transform().forward(), {1, 0, 0}));
  // Both muzzles one unit ahead of their mounts, now along +X.
  glm::vec3 turret = made.turret->transform().position();
  // Seen from the turret, the left muzzle is at (-1, 0, 1.2) before the turn. A quarter turn about
  // Y takes (x, y, z) to (z, y, -x), which gives (1.2, 0, 1). The right one starts at x = 1 and
  // ends at z = -1.
  EXPECT_TRUE(near(made.shotPos[0]->transform().position() - turret, {1.2f, 0, 1}));
  EXPECT_TRUE(near(made.shotPos[1]->transform().position() - turret, {1.2f, 0, -1}));
}

TEST_F(Assembling, DestroyingTheUnitRemovesTheWholeMachine) {
  Assembly made = builder->assembleParts(0, 0, 0, 0, 0);
  world.destroy(*unit);
  // Destruction takes effect by the end of the frame, so one step is needed before the handles
  // read as empty.
  world.step(engine::Time::kFixedFrame);
  EXPECT_FALSE(made.leg);
  EXPECT_FALSE(made.back);
  EXPECT_FALSE(made.shotPos[1]);
}

// A bad index or a missing slot stops the build at that part: what hangs
// already stays, nothing is clamped, the unit gets no points, and the log says why.
TEST_F(Assembling, BuildStopsAtTheFirstPartThatCannotBeMade) {
  struct Case {
    garage::PartTuple parts;
    // The parts left hanging, in building order. A bad weapon index still leaves the back in
    // place, while a bad back index leaves no weapon.
    std::vector<std::string> attached;
    std::string error;
  } cases[] = {
      {{{2, 0, 0, 0, 0}}, {}, "TorvaneBuilder: leg index 2 is outside its list of 2 templates"},
      {{{0, -1, 0, 0, 0}}, {"leg0"}, "TorvaneBuilder: shoulder index -1 is outside its list of 2 templates"},
      {{{0, 0, 7, 0, 0}}, {"leg0", "shoulder0"}, "TorvaneBuilder: cockpit index 7 is outside its list of 2 templates"},
      {{{0, 0, 0, 0, 2}}, {"leg0", "shoulder0", "cockpit0"}, "TorvaneBuilder: back index 2 is outside its list of 2 templates"},
      {{{0, 0, 0, 9, 0}}, {"leg0", "shoulder0", "cockpit0", "back0"}, "TorvaneBuilder: weapon index 9 is outside its list of 2 templates"},
  };
  for (const auto& c : cases) {
    // A new unit and a cleared log for each case keep earlier parts and errors out of the counts.
    SceneObject& other = world.createObject("Other");
    auto& b = other.addComponent<TorvaneBuilder>();
    static_cast<garage::PartLists&>(b) = lists;
    world.log().clear();
    Assembly made = b.assembleParts(c.parts);
    EXPECT_FALSE(made.complete) << c.error;
    EXPECT_FALSE(made.turret) << c.error;
    EXPECT_FALSE(made.shotPos[0] || made.shotPos[2] || made.cameraTarget) << c.error;
    EXPECT_EQ(partsUnder(other), c.attached) << c.error;
    EXPECT_TRUE(world.log().contains(LogLevel::Error, c.error)) << c.error;
    EXPECT_EQ(world.log().count(LogLevel::Error), 1u) << "only the first failure is reported";
  }
}

TEST_F(Assembling, MissingConnectorSlotsStopTheBuildWhereTheyAreNeeded) {
  // Each part lacks one slot that is needed at a different stage. The shoulder has no slot 2 for
  // the second weapon, the cockpit has no slot 1 for the third shot origin, and the leg has none
  // to carry a shoulder. The cockpit's gap shows only once all parts hang, so its machine has
  // every part and still counts as incomplete.
  garage_test::registerPart(world, "one-armed", {{0, 0.5f, 0}, {-1, 0, 0}});
  garage_test::registerPart(world, "blind cockpit", {{0, 0, -0.5f}});
  garage_test::registerPart(world, "bare leg", {});
  struct Case {
    garage::Part category;
    const char* templateName;
    std::vector<std::string> attached;
    std::string error;
  } cases[] = {
      {garage::Part::shoulder, "one-armed", {"leg0", "one-armed", "cockpit0", "back0", "weapon0"},
       "TorvaneBuilder: one-armed(Clone) has no connector slot 2"},
      {garage::Part::cockpit, "blind cockpit", {"leg0", "shoulder0", "blind cockpit", "back0", "weapon0", "weapon0"},
       "TorvaneBuilder: blind cockpit(Clone) has no connector slot 1"},
      {garage::Part::leg, "bare leg", {"bare leg"}, "TorvaneBuilder: bare leg(Clone) has no connector slot 0"},
  };
  for (const auto& c : cases) {
    SceneObject& other = world.createObject("Other");
    auto& b = other.addComponent<TorvaneBuilder>();
    static_cast<garage::PartLists&>(b) = lists;
    // Changes this builder's own list. The fixture's lists stay whole for the next case, which
    // again expects the ordinary parts.
    b.list(c.category)[0] = world.templateObject(c.templateName);
    world.log().clear();
    Assembly made = b.assembleParts(0, 0, 0, 0, 0);
    EXPECT_FALSE(made.complete) << c.templateName;
    EXPECT_FALSE(made.turret) << c.templateName;
    EXPECT_EQ(partsUnder(other), c.attached) << c.templateName;
    EXPECT_TRUE(world.log().contains(LogLevel::Error, c.error)) << c.templateName;
  }
}

TEST_F(Assembling, AMissingTemplateIsReportedNotFollowed) {
  // Index 1 is inside the list but its entry is empty, so the range check passes and the error has
  // to come from the check of the template itself.
  builder->weaponList[1].reset();
  Assembly made = builder->assembleParts(0, 0, 0, 1, 0);
  EXPECT_FALSE(made.complete);
  EXPECT_TRUE(world.log().contains(LogLevel::Error, "TorvaneBuilder: weapon template 1 is missing"));
  EXPECT_EQ(partsUnder(*unit), (std::vector<std::string>{"leg0", "shoulder0", "cockpit0", "back0"}));
}
