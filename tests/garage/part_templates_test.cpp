/*
 * Checks the game's real part templates and the machines built from them. The first tests read the
 * template lists directly: names and order, connector points, shapes and colours. The later ones
 * assemble machines through the unit's builder or the turntable preview and compare the result by
 * template names or by a text description of the whole object tree. Each test fills its own world,
 * so the lists must come out the same each time for the comparisons between peers to hold.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "content/parts.h"
#include "engine/animator.h"
#include "engine/shape.h"
#include "garage/create_torvane.h"
#include "garage/part_connector.h"
#include "garage/torvane_builder.h"
#include "part_fixture.h"
#include "progression/upgrade_manager.h"

using engine::SceneObject;
using engine::World;
using garage::Part;
using garage_test::partsUnder;
using progression::upgradeManager;

namespace {
constexpr double kFrame = engine::Time::kFixedFrame;
// Indexed by category in tuple order: leg 1, shoulder 3, cockpit 2, weapon 1, back 0.
const std::array<int, garage::kPartCount> kSlotsNeeded = {1, 3, 2, 1, 0};

// Everything that makes up a machine's looks: each object's path, world
// placement and shape, depth first.
void describe(const SceneObject& object, const std::string& path, std::ostringstream& out) {
  // World placement, not local, so a part hung on the wrong connector changes the text even if the
  // part itself is identical. Numbers are printed with the stream's default six significant
  // digits, and smaller differences go unseen.
  glm::vec3 p = object.transform().position();
  glm::quat q = object.transform().rotation();
  out << path << " @" << p.x << ',' << p.y << ',' << p.z << " q" << q.w << ',' << q.x << ',' << q.y << ',' << q.z;
  if (auto* s = object.component<engine::Shape>())
    out << " shape" << int(s->primitive) << ' ' << s->size.x << ',' << s->size.y << ',' << s->size.z << ' '
        << s->colour.r << ',' << s->colour.g << ',' << s->colour.b;
  out << '\n';
  for (int i = 0; i < object.transform().childCount(); ++i) {
    const SceneObject& child = object.transform().child(i).sceneObject();
    // Child order counts too: the same children in another order give another text.
    describe(child, path + "/" + child.name(), out);
  }
}
std::string describe(const SceneObject& object) {
  std::ostringstream out;
  describe(object, object.name(), out);
  return out.str();
}

// Leaves out names and placement on purpose: two parts whose shapes differ only in where they sit
// count as alike.
std::string shapesOf(const SceneObject& part) {
  std::ostringstream out;
  for (auto* s : part.componentsInTree<engine::Shape>(true))
    out << int(s->primitive) << ' ' << s->size.x << ',' << s->size.y << ',' << s->size.z << ' ' << s->colour.r << ','
        << s->colour.g << ',' << s->colour.b << ';';
  return out.str();
}

// A peer with the game's part templates and one unit template's builder.
struct Peer {
  // The scope makes this peer's world the current one. With several peers alive, the one built
  // last is current, so work on another needs a scope of its own.
  Peer() : scope(world) {}
  SceneObject& unitAt(glm::vec3 at) {
    SceneObject& unit = world.createObject("Unit");
    unit.transform().setPosition(at);
    // The builder is passed as the part lists to fill; without this assembleParts would have no
    // templates to pick from.
    content::fillPartLists(world, unit.addComponent<garage::TorvaneBuilder>());
    return unit;
  }
  World world;
  World::Scope scope;
};
}  // namespace

// Index 0 is the starter part (a new player's and every bot's), then the
// four garage entries of the catalogue, in catalogue order.
TEST(PartTemplates, ListsHoldTheStarterThenTheCatalogueParts) {
  Peer peer;
  garage::PartLists lists;
  content::fillPartLists(peer.world, lists);
  const std::array<std::string, garage::kPartCount> starters = {"Runner", "Windsor", "Copter", "Flash", "Lunch Box"};
  for (Part category : garage::kParts) {
    int c = static_cast<int>(category);
    const auto& list = lists.list(category);
    // Stops the test on a wrong size, so the name comparison below deals with complete lists.
    ASSERT_EQ(list.size(), 5u) << garage::partName(category);
    std::vector<std::string> names, expected = {starters[c]};
    // A null template gives a readable entry in the failure text instead of a crash.
    for (auto& t : list) names.push_back(t ? t->name() : "<missing>");
    // The catalogue holds four parts per category, in category order: cockpit is category 2, so
    // its names are entries 8 to 11.
    for (int i = 0; i < 4; ++i) expected.emplace_back(upgradeManager::upgradeList[c * 4 + i]);
    EXPECT_EQ(names, expected);
  }
}

// Siblings share their connector points: a part changes the looks, never where
// shots leave or where the camera looks.
TEST(PartTemplates, EachCarriesTheConnectorsOfItsCategoryAtSharedPoints) {
  Peer peer;
  garage::PartLists lists;
  content::fillPartLists(peer.world, lists);
  for (Part category : garage::kParts) {
    std::vector<glm::vec3> first;
    for (auto& t : lists.list(category)) {
      auto* connectors = t->component<garage::PartConnector>();
      int needed = kSlotsNeeded[static_cast<int>(category)];
      if (needed == 0) {
        // A part without slots must lack the component altogether; an empty one would fail here.
        EXPECT_EQ(connectors, nullptr) << t->name();
        continue;
      }
      ASSERT_NE(connectors, nullptr) << t->name();
      ASSERT_EQ(static_cast<int>(connectors->connector.size()), needed) << t->name();
      std::vector<glm::vec3> points;
      for (int s = 0; s < needed; ++s) {
        ASSERT_NE(connectors->slot(s), nullptr) << t->name() << " slot " << s;
        // Slots must be direct children of the template's root; only then do their local positions
        // share one frame and compare between siblings.
        EXPECT_EQ(connectors->slot(s)->parent(), &t->transform()) << t->name();
        points.push_back(connectors->slot(s)->localPosition());
      }
      // The starter comes first in the list, so its points become the reference for its siblings.
      // The comparison is exact, with no tolerance.
      if (first.empty()) first = points;
      EXPECT_EQ(points, first) << t->name();
    }
  }
}

TEST(PartTemplates, SiblingsLookDifferentAndEveryShapeIsDrawable) {
  Peer peer;
  garage::PartLists lists;
  content::fillPartLists(peer.world, lists);
  for (Part category : garage::kParts) {
    std::set<std::string> looks;
    for (auto& t : lists.list(category)) {
      auto shapes = t->componentsInTree<engine::Shape>(true);
      EXPECT_GE(shapes.size(), 1u) << t->name();
      for (auto* s : shapes) {
        // A size of zero or less on a single axis is enough to fail.
        EXPECT_TRUE(glm::all(glm::greaterThan(s->size, glm::vec3(0)))) << t->name();
        EXPECT_TRUE(glm::all(glm::lessThanEqual(s->colour, glm::vec4(1))) &&
                    glm::all(glm::greaterThanEqual(s->colour, glm::vec4(0))))
            << t->name();
      }
      looks.insert(shapesOf(*t));
    }
    // The set drops duplicates, so two parts with the same shapes leave fewer than five entries.
    EXPECT_EQ(looks.size(), 5u) << garage::partName(category) << " parts that look alike";
  }
}

// A bot's brain drives the first animator below its unit: the legs' one.
TEST(PartTemplates, TheFirstAnimatorOfAMachineIsItsLegs) {
  Peer peer;
  SceneObject& unit = peer.unitAt({});
  for (int leg = 0; leg < content::kPartsPerCategory; ++leg) {
    garage::Assembly made = unit.component<garage::TorvaneBuilder>()->assembleParts(leg, 0, 0, 0, 0);
    ASSERT_TRUE(made.complete);
    // The search through the leg's tree must end at the leg's own animator, not at one further
    // down or on a part mounted on it.
    EXPECT_EQ(made.leg->componentInTree<engine::Animator>(), made.leg->component<engine::Animator>());
    // Needed beside the check above, which would also pass if both pointers were null.
    EXPECT_NE(made.leg->component<engine::Animator>(), nullptr) << made.leg->name();
    // The other parts hang on the leg and go with it, which leaves the unit empty for the next
    // leg. No frame runs in this loop, so the removal has to be immediate.
    peer.world.destroyNow(*made.leg);
  }
}

// Every peer builds every unit from the five indices alone: the same tuple on
// the same template gives the same machine on two peers, and another tuple
// gives another.
TEST(MachineFromIndices, SameTupleBuildsTheSameMachineOnEveryPeer) {
  Peer a, b;
  // Indices run leg, shoulder, cockpit, weapon, back: the second tuple is leg 4, shoulder 3,
  // cockpit 2, weapon 1, back 0.
  const garage::PartTuple tuples[] = {{{0, 0, 0, 0, 0}}, {{4, 3, 2, 1, 0}}, {{1, 1, 4, 4, 3}}};
  std::set<std::string> seen;
  for (const auto& tuple : tuples) {
    std::string looks[2];
    int i = 0;
    for (Peer* peer : {&a, &b}) {
      // Both peers are alive and b was built last, so building in a needs its world made current
      // first.
      World::Scope in(peer->world);
      SceneObject& unit = peer->unitAt({3, 0, -7});
      garage::Assembly made = unit.component<garage::TorvaneBuilder>()->assembleParts(tuple);
      ASSERT_TRUE(made.complete);
      looks[i++] = describe(unit);
    }
    EXPECT_EQ(looks[0], looks[1]);
    // One text per tuple is enough, since the check above has just compared both peers' texts.
    seen.insert(looks[0]);
  }
  EXPECT_EQ(seen.size(), 3u);
}


// The preview can show every tuple the garage can choose, complete, and turn it.
TEST(MachineFromIndices, PreviewShowsEveryTupleAndTurnsIt) {
  Peer peer;
  SceneObject& panelA = peer.world.createObject("PanelA");
  SceneObject& panelB = peer.world.createObject("PanelB");
  SceneObject& turntable = peer.world.createObject("Turntable");
  auto& preview = turntable.addComponent<garage::CreateTorvane>();
  content::fillPartLists(peer.world, preview);
  preview.content = {&panelA, &panelB};
  auto name = [](Part category, int index) { return std::string(content::partTemplateNames(category)[index]); };
  const int n = content::kPartsPerCategory;
  for (int leg = 0; leg < n; ++leg)
    for (int shoulder = 0; shoulder < n; ++shoulder)
      for (int cockpit = 0; cockpit < n; ++cockpit)
        for (int weapon = 0; weapon < n; ++weapon) {
          // With five parts per category the loops build 5 to the fifth power, or 3125, machines.
          for (int back = 0; back < n; ++back) {
            preview.Create(leg, shoulder, cockpit, weapon, back);
            // Holds before any frame has run: a replaced machine leaves the turntable at once,
            // though it is destroyed later.
            ASSERT_EQ(turntable.transform().childCount(), 1);
            // Written in depth-first order, so back stands before the two weapons although Create
            // takes it last.
            std::vector<std::string> expected = {name(Part::leg, leg), name(Part::shoulder, shoulder),
                                                 name(Part::cockpit, cockpit), name(Part::back, back),
                                                 name(Part::weapon, weapon), name(Part::weapon, weapon)};
            ASSERT_EQ(partsUnder(turntable), expected);
          }
          // Replaced machines are freed only when a frame runs; stepping after each run of backs
          // keeps them from piling up over the whole loop.
          peer.world.step(kFrame);  // lets the replaced machines go
        }
  // An empty log shows that no build reported a problem.
  EXPECT_TRUE(peer.world.log().entries().empty());
  panelA.transform().setLocalPosition({40, 0, 0});
  panelB.transform().setLocalPosition({60, 0, 0});
  peer.world.step(kFrame);
  // The yaw is -0.75 times the sum of the panels' x: 40 + 60 gives -75, which eulerAngles reports
  // as 285.
  EXPECT_NEAR(preview.createdTorvane->transform().eulerAngles().y, 360 - 75, 1e-3f);
}
