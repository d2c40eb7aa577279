#pragma once
// One peer's world with an offline room and machines made from the unit's
// own parts: no session, menu, scene, display, brain or content. What a rule
// does here it does in a match, so a rule's test needs nothing above it.
//
// Seat 0 is the local human's unit; seats 1..11 hold bots, numbered as their
// seats, whose values live in the room under their bot numbers.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "combat/bullet.h"
#include "combat/player.h"
#include "combat/shooting.h"
#include "connection/net_access.h"
#include "connection/player_extensions.h"
#include "connection/room_door.h"
#include "connection/room_extensions.h"
#include "connection/unit_seat.h"
#include "engine/world.h"
#include "net/net_view.h"
#include "net/network.h"
#include "physics/collider.h"
#include "physics/layers.h"
#include "physics/rigidbody.h"

namespace rules_test {

class BareWorld {
 public:
  static constexpr int kBotSeats = 11;

  explicit BareWorld(uint64_t seed = 1) : world_(std::make_unique<engine::World>(seed)) {
    engine::World::Scope in(*world_);
    registerUnits();
    openRoom();
  }
  engine::World& world() { return *world_; }

  // The unit in a seat, made on first asking; seat 0 is the human's.
  combat::Player& unit(int seat) {
    if (seat < 0 || seat > kBotSeats) throw std::out_of_range("no seat " + std::to_string(seat));
    engine::World::Scope in(*world_);
    for (combat::Player* p : world_->findAll<combat::Player>())
      if (p->team() == seat) return *p;
    const std::string name = seat == 0 ? "Unit" : "Bot" + std::to_string(seat);
    engine::SceneObject* made = connection::netInstantiate(name, glm::vec3(seat * 4.0f, 0, 0), glm::quat(1, 0, 0, 0));
    if (!made) throw std::runtime_error("the room made no " + name);
    step();  // woken and started
    return *made->component<combat::Player>();
  }
  combat::Player& human() { return unit(0); }

  // A projectile of `shooter` (none: its unit is gone), as the pools hand one out.
  combat::Bullet& shot(combat::Player* shooter, int damage) {
    engine::World::Scope in(*world_);
    engine::SceneObject& o = world_->createObject("Shot");
    o.transform().setPosition({0, 50, 0});
    auto& bullet = o.addComponent<combat::Bullet>();
    bullet.owner = shooter ? engine::Ref<engine::SceneObject>(shooter->sceneObject()) : engine::Ref<engine::SceneObject>();
    bullet.damage = damage;
    return bullet;
  }

  void setShared(combat::Player& p, int health, int shield) {
    engine::World::Scope in(*world_);
    connection::PlayerExtensions::SetHealth(p.GetView(), health);
    connection::PlayerExtensions::SetShield(p.GetView(), shield);
  }
  int health(combat::Player& p) {
    engine::World::Scope in(*world_);
    return connection::PlayerExtensions::GetHealth(p.GetView());
  }
  int shield(combat::Player& p) {
    engine::World::Scope in(*world_);
    return connection::PlayerExtensions::GetShield(p.GetView());
  }
  void setLevel(int seat, int level) {
    engine::World::Scope in(*world_);
    connection::RoomExtensions::AddScore(connection::room(), seat, level - levelOf(seat));
  }
  int levelOf(int seat) {
    engine::World::Scope in(*world_);
    auto score = connection::RoomExtensions::GetScore(connection::room());
    return score ? (*score)[static_cast<size_t>(seat)] : -1;
  }

  static combat::Shooting& shooting(combat::Player& p) { return *p.sceneObject().component<combat::Shooting>(); }
  // Fires the unit's next shot now, whatever its fire rate says.
  void shootNow(combat::Player& p) {
    engine::World::Scope in(*world_);
    p.nextFire = world_->time().time() - 1;
    shooting(p).Shoot();
  }

  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world_->step(kFrame);
  }

 private:
  static constexpr float kFrame = 1.0f / 60;

  // A machine as the rules see it: body, view, seat, the unit's behaviours,
  // and the turret with its three muzzles that an assembled machine has.
  void buildUnit(engine::SceneObject& root) {
    root.setLayer(physics::kPlayerLayer);
    root.addComponent<net::NetView>();
    auto& body = root.addComponent<physics::Rigidbody>();
    body.setFreezeRotation(true);
    root.addComponent<physics::CapsuleCollider>();
    root.addComponent<connection::UnitSeat>();
    auto& unit = root.addComponent<combat::Player>();
    root.addComponent<combat::Shooting>();
    engine::SceneObject& turret = world_->createObject("Turret", &root.transform());
    turret.transform().setLocalPosition({0, 2, 0});
    unit.turret = engine::Ref<engine::SceneObject>(turret);
    const glm::vec3 muzzles[] = {{-1, 0, 1.5f}, {1, 0, 1.5f}, {0, 0.5f, 1.5f}};  // barrel 0, barrel 1, centre
    for (size_t i = 0; i < unit.shotPos.size(); ++i) {
      engine::SceneObject& muzzle = world_->createObject("Muzzle", &turret.transform());
      muzzle.transform().setLocalPosition(muzzles[i]);
      unit.shotPos[i] = engine::Ref<engine::SceneObject>(muzzle);
    }
  }

  void registerUnits() {
    world_->registerTemplate("Unit", [this](engine::SceneObject& root) { buildUnit(root); });
    for (int seat = 1; seat <= kBotSeats; ++seat)
      world_->registerTemplate("Bot" + std::to_string(seat), [this, seat](engine::SceneObject& root) {
        buildUnit(root);
        root.component<connection::UnitSeat>()->seatBot(seat);
      });
  }

  // An offline room as the match's master leaves it: every seat's level at
  // the start, each bot in its own seat, the human in seat 0.
  void openRoom() {
    net::RoomClient& room = connection::room();
    room.startOffline();
    for (int i = 0; i < 10 && !room.isConnected(); ++i) step();
    ASSERT_TRUE(room.isConnected());
    room.createRoom("bare", net::RoomOptions{});
    for (int i = 0; i < 10 && !room.inRoom(); ++i) step();
    ASSERT_TRUE(room.inRoom());
    room.setRoomProperties(connection::RoomExtensions::InitialArrays());
    for (int seat = 1; seat <= kBotSeats; ++seat) connection::RoomExtensions::SetTeam(room, seat, seat);
    connection::PlayerExtensions::SetTeam(room.localPeer(), 0);
    step();
  }

  std::unique_ptr<engine::World> world_;
};

}  // namespace rules_test
