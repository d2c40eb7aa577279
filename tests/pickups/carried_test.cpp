// A spawner whose object a unit carries away: "Pickup" puts it on the unit,
// "Drop" leaves it where it fell and brings it home after the respawn time,
// "Return" puts it back on the spawner at once.
#include <gtest/gtest.h>

#include "engine/shape.h"
#include "net/net_view.h"
#include "pickups/pickup_calls.h"
#include "spawner_fixture.h"

using namespace spawner_test;

namespace {

constexpr double kFrame = engine::Time::kFixedFrame;
constexpr int kRespawn = 6;
const glm::vec3 kHome{-3, 0, -20};

// Runs one spawner in the first peer's world and sends it the pickup calls directly, checking
// where the object hangs and lies after each.
class Carried : public ::testing::Test {
 protected:
  app::Session session{{}};
  engine::World& world = session.peer(0);
  ObjectSpawner* spawner = nullptr;
  net::NetView* view = nullptr;

  void SetUp() override {
    ASSERT_TRUE(seatAll(session));
    engine::World::Scope in(world);
    world.registerTemplate("Flag", [](engine::SceneObject& root) {
      root.addComponent<engine::Shape>(engine::Shape::Primitive::Cylinder, glm::vec3(0.2f, 2, 0.2f), glm::vec4(1));
    });
    // Declared after the scope that makes this world current, and open until SetUp returns, so the
    // spawner wakes with its template, kind and respawn time already filled in.
    engine::World::BuildScope build(world);  // set up as a scene would, before anything wakes
    engine::SceneObject& o = world.createObject("Flag Spawner");
    o.transform().setPosition(kHome);
    view = &o.addComponent<net::NetView>();
    view->setSceneViewId(900);
    spawner = &o.addComponent<ObjectSpawner>();
    spawner->templates.emplace_back(world.templateObject("Flag"));
    spawner->colType = pickups::CollectionType::Pickup;
    spawner->respawnTime = kRespawn;
  }
  void run(double seconds) { session.run(seconds); }
  // Dereferences the spawner's object without a check, so the tests first run briefly to let it
  // appear.
  engine::SceneObject& flag() { return *spawner->obj; }
  engine::SceneObject* pool() { return world.find("Pool Flag"); }
  // Args is deduced from both the call and the values, so the types must match exactly. That is
  // why callers cast a view id to int16_t; a plain int would not compile.
  template <class... Args>
  void send(const net::RemoteCall<Args...>& call, Args... args) {
    engine::World::Scope in(world);
    net::send(*view, call, args...);
  }
};

TEST_F(Carried, TheObjectRidesOnItsCarrierFallsWhereDroppedAndComesHomeAfterTheRespawnTime) {
  run(0.2);
  // Stops the test here if nothing was spawned, before flag() dereferences a null object.
  ASSERT_TRUE(holds(*spawner));
  EXPECT_EQ(spawner->colType, pickups::CollectionType::Pickup) << "a plain object keeps the carried kind";
  EXPECT_EQ(flag().parentObject(), pool());
  EXPECT_EQ(flag().transform().position(), kHome);

  combat::Player& carrier = *match_test::unitInSeat(world, 5);
  send(pickup_calls::kPickup, static_cast<int16_t>(carrier.GetView().viewId()));
  // No time passes after the send, so the call has to take effect locally before it returns.
  EXPECT_EQ(flag().parentObject(), &carrier.sceneObject());
  EXPECT_EQ(flag().transform().localPosition(), glm::vec3(0, 2, 0));
  // Seven seconds is longer than the respawn time of six, so a timer running during the carry
  // would have shown itself.
  run(kRespawn + 1);
  EXPECT_EQ(flag().parentObject(), &carrier.sceneObject()) << "a carried object stays carried";

  const glm::vec3 fell{4, 0, 4};
  send(pickup_calls::kDrop, fell);
  EXPECT_EQ(flag().parentObject(), pool());
  EXPECT_EQ(flag().transform().position(), fell);
  // The wait counts from the drop: 5.9 s is just short of six, and the next 0.2 s brings it to
  // 6.1.
  run(kRespawn - 0.1);
  EXPECT_EQ(flag().transform().position(), fell) << "it lies there until the respawn time has passed";
  run(0.2);
  EXPECT_EQ(flag().transform().position(), kHome) << "then the master sends it home";
  EXPECT_EQ(flag().parentObject(), pool());
}

TEST_F(Carried, ReturnPutsItBackAtOnceAndStopsTheRefill) {
  run(0.2);
  send(pickup_calls::kPickup, static_cast<int16_t>(match_test::unitInSeat(world, 5)->GetView().viewId()));
  send(pickup_calls::kDrop, glm::vec3(8, 0, 8));
  // One second into the six-second wait, so the return arrives while the refill is still pending.
  run(1);
  send(pickup_calls::kReturn);
  EXPECT_EQ(flag().transform().position(), kHome);
  EXPECT_EQ(flag().parentObject(), pool());
  engine::SceneObject* same = &flag();
  // Runs to eight seconds after the drop, past the moment at which the cancelled refill would have
  // acted. Comparing pointers shows that the object was not replaced.
  run(kRespawn + 1);
  EXPECT_EQ(&flag(), same) << "one object, never a second";
  EXPECT_EQ(flag().transform().position(), kHome);
}

}  // namespace
