// Projectiles in flight: lifetime, bounces and their damage, area hits and
// their order, and whom a shot spares. The shots fly on a range built beside
// the arena, at units moved there.
#include <gtest/gtest.h>

#include <functional>

#include "combat_fixture.h"
#include "common/trace_capture.h"
#include "engine/particles.h"
#include "physics/collider.h"
#include "physics/layers.h"
#include "physics/rigidbody.h"
#include "scene/pool_manager.h"
#include "scene/pool_particle.h"

using namespace combat_test;

namespace {

constexpr float kRangeX = 200;  // well outside the arena's walls
constexpr float kShotHeight = 1.2f;

class Projectiles : public OfflineMatch {
 protected:
  Projectiles() : trace(w()) {
    engine::World::Scope in(w());
    block("Range Floor", {kRangeX, -0.5f, 0}, {60, 1, 60}, physics::kObstacleLayer);
    w().registerTemplate("Test Blast", [](engine::SceneObject& root) {
      root.addComponent<engine::ParticleSystem>();
      root.addComponent<scene::PoolParticle>().delay = 10;  // stays where it went off
    });
  }
  void block(const std::string& name, glm::vec3 at, glm::vec3 size, int layer) {
    engine::World::Scope in(w());
    engine::SceneObject& o = w().createObject(name);
    o.setLayer(layer);
    o.transform().setPosition(at);
    o.addComponent<physics::BoxCollider>().size = size;
  }
  // A projectile template as a designer sets one up; `configure` sets its values.
  engine::SceneObject& projectile(const std::string& name, const std::function<void(combat::Bullet&)>& configure) {
    w().registerTemplate(name, [this, configure](engine::SceneObject& root) {
      root.setLayer(physics::kProjectileLayer);
      auto& trigger = root.addComponent<physics::SphereCollider>();
      trigger.radius = 0.2f;
      trigger.isTrigger = true;
      root.addComponent<physics::Rigidbody>().setIsKinematic(true);
      auto& b = root.addComponent<combat::Bullet>();
      b.explosionFX = engine::Ref<engine::SceneObject>(w().templateObject("Test Blast"));
      configure(b);
    });
    return *w().templateObject(name);
  }
  combat::Bullet& fire(engine::SceneObject& kind, combat::Player& from, glm::vec3 at, float yaw) {
    engine::World::Scope in(w());
    engine::SceneObject* copy = scene::PoolManager::Spawn(kind, at, engine::eulerDegrees(0, yaw, 0));
    auto* b = copy->component<combat::Bullet>();
    b->owner = engine::Ref<engine::SceneObject>(from.sceneObject());
    return *b;
  }
  // Stands a unit on the range, unshielded and unhurt.
  combat::Player& place(int seat, float x, float z) {
    combat::Player& p = seat == 0 ? local() : bot(seat);
    p.transform().setPosition({kRangeX + x, 0.05f, z});
    setShared(p, 10, 0);
    return p;
  }
  std::vector<int> victims() {
    std::vector<int> out;
    for (auto& hit : trace.events("hit")) out.push_back(hit["team"]);
    return out;
  }
  engine::SceneObject* blastNear(glm::vec3 at, float within) {
    engine::World::Scope in(w());
    for (auto* p : w().findAll<scene::PoolParticle>())
      if (glm::length(p->transform().position() - at) < within) return &p->sceneObject();
    return nullptr;
  }
  test_support::TraceCapture trace;
};

}  // namespace

TEST_F(Projectiles, ADefaultProjectileFliesTenUnitsInASecondAndEndsInItsExplosion) {
  engine::SceneObject& kind = projectile("Plain", [](combat::Bullet&) {});
  combat::Bullet& b = fire(kind, local(), {kRangeX, 5, -20}, 0);
  s.run(0.9);
  EXPECT_TRUE(b.sceneObject().activeInTree());
  s.run(0.2);
  EXPECT_FALSE(b.sceneObject().activeInTree()) << "back in its pool after its lifetime";
  EXPECT_NEAR(b.transform().position().z, -10, 0.5f);
  EXPECT_TRUE(blastNear({kRangeX, 5, -10}, 0.5f)) << "it explodes where it ended, in mid-air";
  EXPECT_TRUE(victims().empty());
}

// Between two walls of scenery the shot bounces twice, a point of damage
// each time, before it hits the unit; the next flight starts afresh.
TEST_F(Projectiles, EachBounceAddsItsDamageAndTheNextFlightStartsAsConfigured) {
  engine::SceneObject& kind = projectile("Bouncer", [](combat::Bullet& b) {
    b.bounce = 2;
    b.damagePerBounce = 1;
    b.damage = 3;
    b.speed = 20;
    b.despawnDelay = 3;
  });
  block("East Wall", {kRangeX + 3.5f, 2, 8}, {1, 4, 30}, physics::kDefaultLayer);
  block("West Wall", {kRangeX - 3.5f, 2, 8}, {1, 4, 30}, physics::kDefaultLayer);
  combat::Player& victim = place(5, 0, 12);
  s.run(0.5);  // standing on the range
  combat::Bullet& b = fire(kind, local(), {kRangeX, kShotHeight, 0}, 45);
  s.run(1.5);
  ASSERT_EQ(victims(), std::vector<int>{5});
  EXPECT_EQ(trace.events("hit")[0]["damage"], 5);
  EXPECT_EQ(health(victim), 5);
  combat::Bullet& again = fire(kind, local(), {kRangeX, 20, 0}, 0);
  EXPECT_EQ(&again, &b) << "the pool hands out the same copy";
  EXPECT_EQ(again.damage, 3);
  EXPECT_EQ(again.bounce, 2);
}

TEST_F(Projectiles, WithoutBouncesAWallEndsTheShotAtOnceAndHurtsNobody) {
  engine::SceneObject& kind = projectile("Wall Hitter", [](combat::Bullet& b) { b.despawnDelay = 5; });
  block("Wall", {kRangeX + 3.5f, 2, 0}, {1, 4, 10}, physics::kDefaultLayer);
  place(5, 2, 2);  // near the wall, but not in the way
  s.run(0.5);
  combat::Bullet& b = fire(kind, local(), {kRangeX, kShotHeight, 0}, 90);
  s.run(0.5);
  EXPECT_FALSE(b.sceneObject().activeInTree());
  EXPECT_TRUE(blastNear({kRangeX + 2.8f, kShotHeight, 0}, 0.4f));
  EXPECT_TRUE(victims().empty());
}

// The unit hit first, then the units within range in the order the physics
// query gives them, until maxTargets; never the shooter, though it stands near.
TEST_F(Projectiles, AnAreaHitDamagesTheUnitHitThenTheFirstOthersInRange) {
  engine::SceneObject& kind = projectile("Blast Shell", [](combat::Bullet& b) {
    b.maxTargets = 3;
    b.explosionRange = 4;
  });
  combat::Player& shooter = place(1, 0, -2.5f);
  place(2, 0, 0);  // in the line of fire
  std::vector<int> around = {7, 4, 9};
  place(7, 1.6f, 1), place(4, -1.6f, 1), place(9, 0, 2.4f);
  place(11, 0, 12);  // out of range
  s.run(0.5);
  fire(kind, shooter, {kRangeX, kShotHeight, -1.5f}, 0);
  s.run(0.5);
  // Overlaps come back in object order: the bots were made seat by seat.
  EXPECT_EQ(victims(), (std::vector<int>{2, 4, 7}));
}

TEST_F(Projectiles, AnAreaShotIntoAWallDamagesUnitsAroundItButNotItsShooter) {
  engine::SceneObject& kind = projectile("Wall Shell", [](combat::Bullet& b) {
    b.maxTargets = 3;
    b.explosionRange = 4;
  });
  block("Wall", {kRangeX, 2, 4}, {10, 4, 1}, physics::kDefaultLayer);
  combat::Player& shooter = place(3, 0, 2);
  place(6, 2, 2), place(8, -2, 2), place(10, 1, 1.5f), place(11, -1, 1);
  s.run(0.5);
  fire(kind, shooter, {kRangeX, kShotHeight, 2.8f}, 0);
  s.run(0.5);
  std::vector<int> hit = victims();
  EXPECT_EQ(hit.size(), 3u);
  EXPECT_EQ(std::count(hit.begin(), hit.end(), 3), 0);
}

// The owner test comes first, so a shot passes its own unit whether or not
// the match allows friendly fire.
TEST_F(Projectiles, AShotPassesThroughItsOwnUnit) {
  engine::SceneObject& kind = projectile("Own Shot", [](combat::Bullet& b) { b.speed = 20; });
  combat::Player& shooter = place(4, 0, 0);
  place(6, 0, 6);
  s.run(0.5);
  for (bool friendlyFire : {false, true}) {
    {
      engine::World::Scope in(w());
      connection::GameManager::GetInstance()->friendlyFire = friendlyFire;
    }
    size_t before = victims().size();
    fire(kind, shooter, {kRangeX, kShotHeight, -1}, 0);  // starts behind, flies through it
    s.run(0.6);
    std::vector<int> hit = victims();
    ASSERT_EQ(hit.size(), before + 1) << "friendly fire " << friendlyFire;
    EXPECT_EQ(hit.back(), 6);
  }
  EXPECT_EQ(health(shooter), 10);
}

// A bot replaced while its shot flies: the shot still hits, spares the unit
// that took its seat as it would have spared its own, heals nobody (the
// victim's "Goblin" would have healed the shooter) and names no killer.
TEST_F(Projectiles, AShotThatOutlivesItsUnitStillHitsSparesItsSeatAndNamesNoKiller) {
  engine::SceneObject& kind = projectile("Orphan Shot", [](combat::Bullet& b) { b.despawnDelay = 3; });
  combat::Player& shooter = place(4, 0, 0);
  combat::Player& victim = place(6, 0, 6);
  victim.upgrades = {"Goblin"};
  setShared(victim, 3, 0);
  s.run(0.5);
  combat::Bullet& b = fire(kind, shooter, {kRangeX, kShotHeight, 1}, 0);
  b.ownerTeam = 4;
  {
    engine::World::Scope in(w());
    shooter.sceneObject().component<bots::BotOverride>()->KillBot(true);
  }
  ASSERT_TRUE(runUntil(s, 0.2, [&] { return bot(4).started() && &bot(4) != &shooter; }));
  test_support::holdBots(w());
  combat::Player& successor = place(4, 0, 3);  // in the line of fire
  s.run(1.5);
  auto hits = trace.events("hit");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0]["team"], 6);
  EXPECT_EQ(hits[0]["by"], -1);
  EXPECT_EQ(health(successor), 10);
  auto deaths = trace.events("death");
  ASSERT_EQ(deaths.size(), 1u);
  EXPECT_EQ(deaths[0]["team"], 6);
  EXPECT_EQ(deaths[0]["by"], -1) << "no killer: its view is gone";
}
