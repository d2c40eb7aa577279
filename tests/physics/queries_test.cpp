/*
 * Checks ray casts, sphere casts, line casts and sphere overlaps against tiny worlds whose
 * geometry is simple enough to work out the answers by hand. Boxes are given by centre and full
 * size, so an expected distance is the centre's coordinate less half the size, and less the radius
 * for a sphere cast. Most scenes are queried without stepping the world first, so they also rely
 * on new colliders being visible at once. Where a transform is moved later, the test syncs or
 * steps before asking again. Overlap results are compared as ordered lists, which makes the order
 * of the results part of what is checked.
 */
#include <gtest/gtest.h>

#include <glm/gtx/norm.hpp>

#include "engine/random.h"
#include "physics/queries.h"
#include "scene.h"

using namespace physics_test;
using physics::QueryTriggers;
using physics::layerBit;

namespace {

// Compares each component by itself, so a failure names the axis that is off.
void expectNear(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Turns a miss into the name "none", so that hits and misses compare in one expression and a
// missing hit is never dereferenced. No test object may be called "none".
std::string nameOf(const std::optional<physics::RaycastHit>& hit) { return hit ? hit->collider->name() : "none"; }

// A bouncing projectile's probe: the normal must face the caster and the
// reflected direction must leave the wall at the mirrored angle.
struct BounceCase {
  const char* what;
  // Degrees about the y axis.
  float wallYaw;
  // This vector and the two below may have any length; the test normalizes them before use.
  glm::vec3 direction;
  glm::vec3 normal;
  glm::vec3 reflected;
  // Name of the object that must be hit first; only the floor case overrides it.
  const char* hits = "wall";
};

class SphereCastBounce : public ::testing::TestWithParam<BounceCase> {};

TEST_P(SphereCastBounce, ReportsTheWallNormalAndReflectsAboutIt) {
  const BounceCase& c = GetParam();
  engine::World world;
  floor(world);
  // The near face is at x = 5.5. The wall is 40 long in z because the 45 degree cast drifts
  // sideways as far as it goes forward: its centre stops at x = 5.25, z = 5.25. The floor case
  // ends well before the wall, with the centre at x = 0.75, y = 0.25.
  engine::SceneObject& wall = box(world, "wall", {6, 1, 0}, {1, 4, 40});
  wall.transform().setRotation(engine::eulerDegrees(0, c.wallYaw, 0));
  glm::vec3 direction = glm::normalize(c.direction);

  auto hit = physics::sphereCast(world, {0, 1, 0}, 0.25f, direction, 20, layerBit(0));
  ASSERT_TRUE(hit) << c.what;
  EXPECT_EQ(hit->collider->name(), c.hits) << c.what;
  // This pins the side the normal faces. The reflection below cannot, since reflecting about n and
  // about -n gives the same vector.
  expectNear(hit->normal, glm::normalize(c.normal));
  // For the turned wall, (1, 0, 0) about (-1, 0, 1)/√2 gives (1, 0, 0) + (-1, 0, 1) = (0, 0, 1).
  expectNear(glm::reflect(direction, hit->normal), glm::normalize(c.reflected));
  // The sphere stops touching the surface: its centre is one radius off it.
  float gap = glm::dot(glm::vec3(0, 1, 0) + direction * hit->distance - hit->point, hit->normal);
  // The distance is how far the centre travels, while the point lies on the surface. Head on, the
  // centre stops at x = 5.25 and the point is at 5.5, so the offset of -0.25 times the normal's -1
  // gives 0.25.
  EXPECT_NEAR(gap, 0.25f, 2e-3f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Walls, SphereCastBounce,
                         ::testing::Values(BounceCase{"head on", 0, {1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}},
                                           BounceCase{"at 45 degrees", 0, {1, 0, 1}, {-1, 0, 0}, {-1, 0, 1}},
                                           BounceCase{"turned wall", 45, {1, 0, 0}, {-1, 0, 1}, {0, 0, 1}},
                                           BounceCase{"down onto the floor", 0, {1, -1, 0}, {0, 1, 0}, {1, 1, 0}, "floor"}));

// The wall's near face is at x = 5, so a sphere of radius 0.5 touches it after its centre has
// moved 4.5. With a limit of 4.4 its front only gets to 4.9.
TEST(SphereCast, HitsAtTheDistanceWhereTheSphereTouches) {
  engine::World world;
  box(world, "wall", {5.5f, 1, 0}, {1, 4, 10});
  auto hit = physics::sphereCast(world, {0, 1, 0}, 0.5f, {1, 0, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  expectNear(hit->point, {5, 1, 0});
  EXPECT_FALSE(physics::sphereCast(world, {0, 1, 0}, 0.5f, {1, 0, 0}, 4.4f)) << "ends short of the wall";
  EXPECT_FALSE(physics::sphereCast(world, {0, 1, 0}, 0.5f, {-1, 0, 0}, 20)) << "points away";
}

// The sphere starts wholly inside a box reaching 0.5 each way. That box must not be reported as a
// hit at distance 0, nor keep the cast from finding the one beyond.
TEST(SphereCast, PassesThroughWhatItStartsIn) {
  engine::World world;
  box(world, "around", {0, 0, 0}, {1, 1, 1});
  box(world, "ahead", {5, 0, 0}, {1, 1, 1});
  EXPECT_EQ(nameOf(physics::sphereCast(world, {0, 0, 0}, 0.2f, {1, 0, 0}, 10)), "ahead");
}

TEST(Raycast, ReportsPointNormalDistanceAndCollider) {
  engine::World world;
  box(world, "wall", {5.5f, 1, 0}, {1, 4, 10});
  // Distances are in world units, not multiples of the vector passed: the result must be 5, where
  // an unnormalized direction of length 2 would give 2.5.
  auto hit = physics::raycast(world, {0, 1, 0}, {2, 0, 0}, 20);  // the direction need not be a unit vector
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->name(), "wall");
  EXPECT_NEAR(hit->distance, 5, 1e-3f);
  expectNear(hit->point, {5, 1, 0});
  expectNear(hit->normal, {-1, 0, 0});
  // The wall has a collider but no body, and the hit reports that as null.
  EXPECT_EQ(hit->rigidbody(), nullptr);
  EXPECT_FALSE(physics::raycast(world, {0, 1, 0}, {1, 0, 0}, 4.9f));
  EXPECT_FALSE(physics::raycast(world, {0, 1, 0}, {0, 0, 0}, 20)) << "no direction, no hit";
}

TEST(Raycast, DoesNotHitTheColliderItStartsIn) {
  engine::World world;
  box(world, "around", {0, 0, 0}, {2, 2, 2});
  box(world, "ahead", {5, 0, 0}, {1, 1, 1});
  EXPECT_EQ(nameOf(physics::raycast(world, {0, 0, 0}, {1, 0, 0}, 10)), "ahead");
}

// Three walls in a row on layers 0, 3 and 8, and one on "Ignore Raycast" nearest of all.
class Masks : public ::testing::Test {
 protected:
  // The walls are created from near to far along +x, with near faces at 0.75, 2.75, 5.75 and 8.75.
  // The overlap test expects its names in this same order.
  void SetUp() override {
    box(world, "ignored", {1, 0, 0}, {0.5f, 2, 2}, physics::kIgnoreRaycastLayer);
    box(world, "default", {3, 0, 0}, {0.5f, 2, 2}, physics::kDefaultLayer);
    box(world, "obstacle", {6, 0, 0}, {0.5f, 2, 2}, physics::kObstacleLayer);
    box(world, "unit", {9, 0, 0}, {0.5f, 2, 2}, physics::kPlayerLayer);
  }
  engine::World world;
};

// Each mask must yield the nearest wall among its layers, so walls outside the mask may not block
// the ones behind them. An empty mask and a layer without objects both find nothing.
TEST_F(Masks, EveryQueryOnlySeesTheLayersOfItsMask) {
  struct Case {
    physics::LayerMask mask;
    const char* first;
  };
  const Case cases[] = {
      {physics::kDefaultRaycastLayers, "default"},
      {physics::kAllLayers, "ignored"},
      {layerBit(3), "obstacle"},
      {layerBit(8), "unit"},
      {layerBit(3) | layerBit(8), "obstacle"},
      {layerBit(5), "none"},
      {0, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(nameOf(physics::raycast(world, {0, 0, 0}, {1, 0, 0}, 20, c.mask)), c.first);
    // The radius of 0.3 keeps the sphere clear of the nearest wall's face at 0.75 when it starts;
    // otherwise that wall would be passed through.
    EXPECT_EQ(nameOf(physics::sphereCast(world, {0, 0, 0}, 0.3f, {1, 0, 0}, 20, c.mask)), c.first);
    EXPECT_EQ(nameOf(physics::linecast(world, {0, 0, 0}, {20, 0, 0}, c.mask)), c.first);
  }
}

TEST_F(Masks, OverlapKeepsOnlyMaskedLayers) {
  auto names = [&](physics::LayerMask mask) {
    std::vector<std::string> out;
    // The sphere covers x from 0 to 10 and so reaches all four walls, which leaves the mask as the
    // only filter.
    for (auto* c : physics::overlapSphere(world, {5, 0, 0}, 5, mask)) out.push_back(c->name());
    return out;
  };
  EXPECT_EQ(names(physics::kAllLayers), (std::vector<std::string>{"ignored", "default", "obstacle", "unit"}));
  EXPECT_EQ(names(layerBit(8)), (std::vector<std::string>{"unit"}));
  // The layers are named in the opposite order to the walls, to show that the mask's spelling has
  // no influence on the result order.
  EXPECT_EQ(names(physics::layerMask({"Player", "Obstacle"})), (std::vector<std::string>{"obstacle", "unit"}));
  EXPECT_TRUE(names(layerBit(4)).empty());
}

// The collider already exists on layer 0 when its object changes layer, and no step runs in
// between. Both masks are tried, since the wall must appear under the new layer and vanish from
// the old one.
TEST_F(Masks, ALayerChangedAfterCreationCounts) {
  world.find("default")->setLayer(physics::kPlayerLayer);
  EXPECT_EQ(nameOf(physics::raycast(world, {0, 0, 0}, {1, 0, 0}, 20, layerBit(8))), "default");
  EXPECT_EQ(nameOf(physics::raycast(world, {0, 0, 0}, {1, 0, 0}, 20, layerBit(0))), "none");
}

TEST(Queries, TriggersAreSeenUnlessTheQueryIgnoresThem) {
  engine::World world;
  engine::SceneObject& orb = sphere(world, "orb", {2, 0, 0}, 0.5f);
  // The flag is set after the collider was added, and the queries below must already honour it.
  orb.component<physics::SphereCollider>()->isTrigger = true;
  box(world, "wall", {5, 0, 0}, {1, 2, 2});
  EXPECT_EQ(nameOf(physics::raycast(world, {0, 0, 0}, {1, 0, 0}, 10)), "orb");
  EXPECT_EQ(nameOf(physics::raycast(world, {0, 0, 0}, {1, 0, 0}, 10, physics::kAllLayers, QueryTriggers::Ignore)),
            "wall");
  EXPECT_EQ(nameOf(physics::sphereCast(world, {0, 0, 0}, 0.2f, {1, 0, 0}, 10, physics::kAllLayers,
                                       QueryTriggers::Ignore)),
            "wall");
  // The wall starts at x = 4.5, beyond this sphere's reach of 3, so the orb alone decides the
  // count.
  EXPECT_EQ(physics::overlapSphere(world, {2, 0, 0}, 1, physics::kAllLayers, QueryTriggers::Ignore).size(), 0u);
  EXPECT_EQ(physics::overlapSphere(world, {2, 0, 0}, 1).size(), 1u);
}

// Switching the whole object and switching just its collider must each take effect on the very
// next query, without a step. When the near box is gone, the ray has to reach the far one.
TEST(Queries, InactiveObjectsAndDisabledCollidersAreNotThere) {
  engine::World world;
  engine::SceneObject& near = box(world, "near", {2, 0, 0}, {1, 2, 2});
  box(world, "far", {5, 0, 0}, {1, 2, 2});
  near.setActive(false);
  EXPECT_EQ(nameOf(physics::raycast(world, {0, 0, 0}, {1, 0, 0}, 10)), "far");
  near.setActive(true);
  EXPECT_EQ(nameOf(physics::raycast(world, {0, 0, 0}, {1, 0, 0}, 10)), "near");
  near.component<physics::BoxCollider>()->setEnabled(false);
  EXPECT_EQ(nameOf(physics::raycast(world, {0, 0, 0}, {1, 0, 0}, 10)), "far");
}

TEST(Queries, FindAColliderMovedByCodeAfterASyncOrInTheNextFrame) {
  engine::World world;
  engine::SceneObject& door = box(world, "door", {0, 0, 5}, {2, 2, 0.5f});
  ASSERT_TRUE(physics::raycast(world, {0, 0, 0}, {0, 0, 1}, 10));
  door.transform().setPosition({0, 0, 50});
  // A moved transform is brought to the colliders explicitly here; further down a world step does
  // it. At z = 50 the door is beyond the ray's length of 10, so a hit would mean the old placement
  // was still in use.
  world.system<physics::PhysicsWorld>().syncTransforms();
  EXPECT_FALSE(physics::raycast(world, {0, 0, 0}, {0, 0, 1}, 10));
  door.transform().setPosition({0, 0, 3});
  world.step(kFrame);
  auto hit = physics::raycast(world, {0, 0, 0}, {0, 0, 1}, 10);
  ASSERT_TRUE(hit);
  // The centre at z = 3 less half the depth of 0.5.
  EXPECT_NEAR(hit->distance, 2.75f, 1e-3f);
}

// A collider that stood still for a while is placed anew by whatever moves or
// reshapes it: its own transform, any ancestor's, its offset, its size, a new
// parent. A ray along +z from the origin finds its near face.
TEST(Queries, AStillColliderIsPlacedAnewByWhateverMovesOrReshapesIt) {
  using O = engine::SceneObject;
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; all they touch comes
    // in as arguments.
    void (*change)(O& grandparent, O& parent, O& door, O& other);
    float distance;  // to the door's near face after the change; 0: the ray misses it
  };
  // The door: 0.5 deep, its centre 5 along z below a parent at z = 1 under a grandparent at the origin.
  const Case cases[] = {
      {"nothing", [](O&, O&, O&, O&) {}, 4.75f},
      {"its own local position", [](O&, O&, O& d, O&) { d.transform().setLocalPosition({0, 0, 2}); }, 2.75f},
      {"its parent moved", [](O&, O& p, O&, O&) { p.transform().setPosition({0, 0, 3}); }, 6.75f},
      {"its grandparent turned away", [](O& g, O&, O&, O&) { g.transform().setEulerAngles({0, 90, 0}); }, 0},
      {"its parent scaled along z", [](O&, O& p, O&, O&) { p.transform().setLocalScale({1, 1, 2}); }, 8.5f},
      {"its centre offset", [](O&, O&, O& d, O&) { d.component<physics::BoxCollider>()->center = {0, 0, -2}; }, 2.75f},
      {"its size", [](O&, O&, O& d, O&) { d.component<physics::BoxCollider>()->size = {2, 2, 4.5f}; }, 2.75f},
      {"a new parent", [](O&, O&, O& d, O& o) { d.transform().setParent(&o.transform(), false); }, 13.75f},
  };
  // Each change gets a fresh world, so none builds on another. Scaling the parent by 2 in z
  // stretches both offset and depth: the centre goes to 1 + 4 × 2 = 9, the depth to 1, the near
  // face to 8.5. The new parent at z = 10 keeps the local offset of 4, giving 14 - 0.25 = 13.75.
  for (const Case& c : cases) {
    engine::World world;
    engine::SceneObject& grandparent = world.createObject("grandparent");
    engine::SceneObject& parent = world.createObject("parent", &grandparent.transform());
    parent.transform().setPosition({0, 0, 1});
    engine::SceneObject& door = box(world, "door", {0, 0, 0}, {2, 2, 0.5f});
    door.transform().setParent(&parent.transform(), false);
    door.transform().setLocalPosition({0, 0, 4});
    engine::SceneObject& other = world.createObject("other");
    other.transform().setPosition({0, 0, 10});
    // Lets the door stand still for a few frames first, so the change meets a collider at rest and
    // not a newly made one.
    for (int i = 0; i < 3; ++i) world.step(kFrame);
    // Proves the ray hits before the change; without it, the case expecting a miss could pass for
    // the wrong reason.
    ASSERT_TRUE(physics::raycast(world, {0, 0, 0}, {0, 0, 1}, 30)) << c.what;
    c.change(grandparent, parent, door, other);
    world.step(kFrame);
    auto hit = physics::raycast(world, {0, 0, 0}, {0, 0, 1}, 30);
    // Zero is a marker written literally in the table, so the exact comparison is sound.
    if (c.distance == 0) {
      EXPECT_FALSE(hit) << c.what;
      continue;
    }
    ASSERT_TRUE(hit) << c.what;
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.what;
  }
}

// The cover fills x from 4.5 to 5.5 and z from -0.5 to 0.5. The line to x = 4 ends before it, and
// the one to (10, 1, 5) is already at z = 2.25 when it reaches x = 4.5.
TEST(Linecast, IsBlockedOnlyByWhatLiesBetweenThePoints) {
  engine::World world;
  box(world, "cover", {5, 1, 0}, {1, 2, 1}, physics::kObstacleLayer);
  glm::vec3 bot{0, 1, 0};
  EXPECT_EQ(nameOf(physics::linecast(world, bot, {10, 1, 0}, layerBit(3))), "cover") << "target behind cover";
  EXPECT_FALSE(physics::linecast(world, bot, {4, 1, 0}, layerBit(3))) << "target before cover";
  EXPECT_FALSE(physics::linecast(world, bot, {10, 1, 5}, layerBit(3))) << "target beside cover";
  EXPECT_FALSE(physics::linecast(world, bot, {10, 1, 0}, layerBit(0))) << "cover on another layer";
}

TEST(OverlapSphere, CountsOnlyShapesReallyWithinTheRadius) {
  engine::World world;
  // Its nearest corner is at (0.95, 0.95), about 1.34 from the centre.
  box(world, "corner", {1.2f, 1.2f, 0}, {0.5f, 0.5f, 0.5f});  // bounding boxes overlap, the shapes do not
  box(world, "inside", {0.2f, 0, 0}, {0.2f, 0.2f, 0.2f});
  // Its centre is 1.9 away, just under the two radii's sum of 2.
  sphere(world, "grazing", {0, 0, 1.9f}, 1.0f);
  engine::SceneObject& rod = world.createObject("rod");
  rod.transform().setPosition({-2.0f, 0, 0});
  rod.transform().setRotation(engine::eulerDegrees(0, 0, 90));  // lying along x, its tip 0.6 from the centre
  auto& capsule = rod.addComponent<physics::CapsuleCollider>();
  capsule.radius = 0.2f;
  // The height includes the round caps: half of it is 1.4, which puts the tip at x = -2 + 1.4 =
  // -0.6.
  capsule.height = 2.8f;
  std::vector<std::string> names;
  for (auto* c : physics::overlapSphere(world, {0, 0, 0}, 1)) names.push_back(c->name());
  EXPECT_EQ(names, (std::vector<std::string>{"inside", "grazing", "rod"}));
}

TEST(OverlapSphere, ReportsEachColliderOfACompoundBodyByItself) {
  engine::World world;
  engine::SceneObject& unit = world.createObject("unit");
  body(unit).setUseGravity(false);
  unit.addComponent<physics::BoxCollider>().size = {1, 1, 1};
  engine::SceneObject& arm = world.createObject("arm", &unit.transform());
  arm.transform().setLocalPosition({3, 0, 0});
  // The arm has no body of its own, so its collider belongs to the unit's, yet hits must still
  // name the arm.
  arm.addComponent<physics::SphereCollider>().radius = 0.5f;
  auto hits = physics::overlapSphere(world, {3, 0, 0}, 0.2f);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0]->name(), "arm");
  EXPECT_EQ(hits[0]->attachedRigidbody(), unit.component<physics::Rigidbody>());
  // Reaches from x = 0.3 to 2.7, which takes in the box ending at 0.5 and the sphere beginning at
  // 2.5.
  EXPECT_EQ(physics::overlapSphere(world, {1.5f, 0, 0}, 1.2f).size(), 2u);
}

// Colliders made in a seeded random order; the second world also switches
// them off and on again in reverse, which changes the order they register in.
std::vector<std::string> scatteredOverlap(bool reshuffle) {
  // The fixed seed gives every call the same positions, so two results can differ only through
  // ordering.
  engine::World world(7);
  std::vector<engine::SceneObject*> made;
  for (int i = 0; i < 40; ++i) {
    // Braces evaluate their elements from left to right, which fixes which draw becomes x and
    // which z.
    glm::vec3 p{world.random().range(-4.0f, 4.0f), 0, world.random().range(-4.0f, 4.0f)};
    engine::SceneObject& o = i % 2 ? sphere(world, "s" + std::to_string(i), p, 0.3f)
                                  : box(world, "b" + std::to_string(i), p, {0.5f, 0.5f, 0.5f});
    o.addComponent<physics::SphereCollider>().radius = 0.1f;  // a second collider on the same object
    made.push_back(&o);
  }
  world.step(kFrame);
  if (reshuffle) {
    for (auto it = made.rbegin(); it != made.rend(); ++it) (*it)->setActive(false);
    for (auto it = made.rbegin(); it != made.rend(); ++it) (*it)->setActive(true);
  }
  std::vector<std::string> names;
  // The suffix tells a box object's two colliders apart, making their order visible in the list.
  for (auto* c : physics::overlapSphere(world, {0, 0, 0}, 3))
    names.push_back(c->name() + (dynamic_cast<physics::BoxCollider*>(c) ? "/box" : "/sphere"));
  return names;
}

TEST(OverlapSphere, OrderIsByObjectThenComponentInEveryRun) {
  std::vector<std::string> first = scatteredOverlap(false);
  // A list with few entries would make the order checks below nearly meaningless.
  ASSERT_GT(first.size(), 6u);
  EXPECT_EQ(scatteredOverlap(false), first);
  EXPECT_EQ(scatteredOverlap(true), first);
  // Equal runs only prove the order is repeatable; this loop ties it to the order in which the
  // objects were created.
  for (size_t i = 1; i < first.size(); ++i) {
    // Dropping the leading letter leaves the creation number, and stoi stops at the slash:
    // "b12/box" gives 12.
    int previous = std::stoi(first[i - 1].substr(1)), current = std::stoi(first[i].substr(1));
    // Equal numbers are allowed, since both colliders of one object may be listed.
    EXPECT_LE(previous, current) << first[i - 1] << " before " << first[i];
  }
}

}  // namespace
