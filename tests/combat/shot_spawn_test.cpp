// Every peer's side of a shot: the projectiles that "CmdShoot" spawns from
// each peer's pools, and the calls that no peer accepts.
#include <gtest/gtest.h>

#include <memory>

#include "combat/combat_calls.h"
#include "combat/shot_table.h"
#include "combat_fixture.h"
#include "common/trace_capture.h"
#include "connection/net_access.h"
#include "match/match_fixture.h"
#include "scene/pool_manager.h"

using namespace combat_test;

namespace {

// The projectiles of one template flying on a peer, in the order they were spawned.
std::vector<engine::SceneObject*> flying(engine::World& world, const std::string& templateName) {
  engine::World::Scope in(world);
  std::vector<engine::SceneObject*> out;
  if (scene::Pool* pool = scene::PoolManager::PoolFor(*world.templateObject(templateName)))
    for (auto& copy : pool->active)
      if (copy) out.push_back(copy.get());
  return out;
}

combat::Player* unitInSeat(engine::World& world, int seat) {
  engine::World::Scope in(world);
  for (combat::Player* p : world.findAll<combat::Player>())
    if (p->team() == seat) return p;
  return nullptr;
}

float yawOf(const engine::SceneObject& o) { return engine::toEulerDegrees(o.transform().rotation()).y; }

// A fan leaves straight on, then 15 degrees to either side.
TEST_F(OfflineMatch, AFanSpawnsThreeProjectilesOfItsKindFromTheCentreMuzzle) {
  const char* templates[] = {"Rocket", "Lightning", "Red Matter", "Sonic Wave", "Railgun", "Plasma", "Thunder"};
  combat::Player& unit = local();
  for (int kind = combat::kFirstFanShot; kind <= combat::kLastShotKind; ++kind) {
    int row = 14 + kind - combat::kFirstFanShot;
    const std::string name = templates[kind - combat::kFirstFanShot];
    SCOPED_TRACE(name);
    unit.upgrades = {name + " Split"};
    shooting(unit).UpgradeShotTurn.upgradeShotTurn[static_cast<size_t>(row)] = 100;
    size_t before = flying(w(), name).size();
    shootNow(unit);
    std::vector<engine::SceneObject*> fan = flying(w(), name);
    ASSERT_EQ(fan.size(), before + 3);
    engine::World::Scope in(w());
    float yaw = static_cast<float>(unit.netState.turretRotation);
    const float turns[] = {0, -15, 15};
    for (int i = 0; i < 3; ++i) {
      engine::SceneObject& copy = *fan[before + static_cast<size_t>(i)];
      float expected = std::fmod(yaw + turns[i] + 720, 360.0f);
      EXPECT_NEAR(std::fmod(yawOf(copy) + 360, 360.0f), expected, 0.01f) << i;
      EXPECT_LT(glm::length(copy.transform().position() - unit.shotPos[2]->transform().position()), 0.1f)
          << "a tenth of a unit at most: the position travels in tenths";
      EXPECT_EQ(copy.component<combat::Bullet>()->owner.get(), &unit.sceneObject());
    }
  }
}

class ThreePeers : public ::testing::Test {
 protected:
  ThreePeers() : s(options()) {
    // Nobody fights: each pilot stops once seated, and no bot has a brain.
    EXPECT_TRUE(match_test::seatInPeace(s));
    // The units settle, every peer's copy stands where its owner's does, and
    // the pilots' last shots have flown out.
    s.run(2.5);
    for (size_t i = 0; i < 3; ++i) traces.push_back(std::make_unique<test_support::TraceCapture>(s.peer(i)));
  }
  static app::SessionOptions options() {
    app::SessionOptions o;
    o.peers = 3;
    o.unlockAll = true;
    return o;
  }
  // Steps until every peer flies `count` projectiles of the template, noting
  // each one where it appeared, before it moved.
  std::vector<std::vector<glm::vec3>> spawnsOnEveryPeer(const std::string& templateName, size_t count) {
    std::vector<std::vector<glm::vec3>> spawned(3);
    std::vector<std::vector<float>> yaws(3);
    for (int frame = 0; frame < 30; ++frame) {
      s.step();
      for (size_t i = 0; i < 3; ++i) {
        auto copies = flying(s.peer(i), templateName);
        if (!spawned[i].empty() || copies.size() < count) continue;
        for (engine::SceneObject* c : copies) spawned[i].push_back(c->transform().position());
        for (engine::SceneObject* c : copies) yaws[i].push_back(yawOf(*c));
      }
    }
    for (size_t i = 1; i < 3; ++i) EXPECT_EQ(yaws[i], yaws[0]) << "peer " << i + 1 << " turns them alike";
    return spawned;
  }
  app::Session s;
  std::vector<std::unique_ptr<test_support::TraceCapture>> traces;
};

}  // namespace

TEST_F(ThreePeers, EveryPeerSpawnsTheSameProjectilesFromOneCall) {
  combat::Player* shooter = unitInSeat(s.peer(1), 1);  // peer 2's own unit; peer 1 is the master
  ASSERT_TRUE(shooter);
  shooter->upgrades = {"Thunder Split"};
  shooter->sceneObject().component<combat::Shooting>()->UpgradeShotTurn.upgradeShotTurn[20] = 62;
  {
    engine::World::Scope in(s.peer(1));
    shooter->nextFire = -1;
    shooter->sceneObject().component<combat::Shooting>()->Shoot();
  }
  auto spawned = spawnsOnEveryPeer("Thunder", 3);
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(spawned[i].size(), 3u) << "peer " << i + 1;
    for (size_t k = 0; k < 3; ++k)
      EXPECT_LT(glm::length(spawned[i][k] - spawned[0][k]), 0.1f) << "peer " << i + 1 << " projectile " << k;
    auto shots = traces[i]->events("shot");
    ASSERT_EQ(shots.size(), 1u) << "peer " << i + 1;
    EXPECT_EQ(shots[0]["team"], 1);
    EXPECT_EQ(shots[0]["kind"], 15);
  }
}

// A peer cannot fire another's unit, and a kind outside the table fires nothing.
TEST_F(ThreePeers, CallsFromAnotherPeerOrOfNoKindAreIgnoredEverywhere) {
  size_t before = flying(s.peer(0), "Shot").size();
  {
    engine::World::Scope in(s.peer(2));
    combat::Player* notTheirs = unitInSeat(s.peer(2), 1);
    net::send(notTheirs->GetView(), combat_calls::kCmdShoot, std::vector<int16_t>{0, 0}, int16_t{0}, int32_t{0});
  }
  {
    engine::World::Scope in(s.peer(1));
    combat::Player* own = unitInSeat(s.peer(1), 1);
    net::send(own->GetView(), combat_calls::kCmdShoot, std::vector<int16_t>{0, 0}, int16_t{0}, int32_t{16});
    net::send(own->GetView(), combat_calls::kCmdShoot, std::vector<int16_t>{0}, int16_t{0}, int32_t{0});
  }
  s.run(0.2);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(flying(s.peer(i), "Shot").size(), before) << "peer " << i + 1;
    EXPECT_TRUE(traces[i]->events("shot").empty()) << "peer " << i + 1;
    engine::Log& log = s.peer(i).log();
    EXPECT_TRUE(std::any_of(log.entries().begin(), log.entries().end(), [](const engine::LogEntry& e) {
      return e.text.starts_with("network: CmdShoot from peer 3 ignored: only the master or the owner");
    }));
    EXPECT_TRUE(log.contains(engine::LogLevel::Info, "network: CmdShoot from peer 2 ignored: no shot kind 16"));
    EXPECT_TRUE(log.contains(engine::LogLevel::Info, "network: CmdShoot from peer 2 ignored: a position of 1 values"));
  }
}

// Every peer's copy of the shot ends on the unit; only the master's deals the damage.
TEST_F(ThreePeers, OnlyTheMasterJudgesAHit) {
  combat::Player* shooter = unitInSeat(s.peer(1), 1);
  combat::Player* target = unitInSeat(s.peer(0), 5);  // a bot, moved by the master that owns it
  ASSERT_TRUE(shooter && target);
  glm::vec3 ahead = engine::eulerDegrees(0, shooter->netState.turretRotation, 0) * glm::vec3(0, 0, 1);
  {
    engine::World::Scope in(s.peer(0));
    target->transform().setPosition(shooter->transform().position() + ahead * 5.0f);
  }
  s.run(1);  // every peer sees the bot there
  {
    engine::World::Scope in(s.peer(1));
    shooter->nextFire = -1;
    shooter->sceneObject().component<combat::Shooting>()->Shoot();
  }
  s.run(0.5);
  EXPECT_EQ(traces[0]->events("hit").size(), 1u);
  for (size_t i = 1; i < 3; ++i) EXPECT_TRUE(traces[i]->events("hit").empty()) << "peer " << i + 1;
  for (size_t i = 0; i < 3; ++i) {
    engine::World::Scope in(s.peer(i));
    EXPECT_EQ(connection::PlayerExtensions::GetShield(unitInSeat(s.peer(i), 5)->GetView()), 9)
        << "peer " << i + 1 << " sees the master's judgement";
  }
}
