#pragma once
// An offline match with every seat filled and the autopilot and the bots'
// brains switched off, so a test drives the units itself, and a recorder that takes a unit's shots
// off the wire instead of spawning them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/session.h"
#include "common/run_until.h"
#include "combat/bullet.h"
#include "combat/player.h"
#include "combat/shooting.h"
#include "common/held_bots.h"
#include "common/shot_recorder.h"
#include "connection/game_manager.h"
#include "connection/player_extensions.h"
#include "net/net_view.h"

namespace combat_test {

using test_support::SentShot;
using test_support::ShotRecorder;

using test_support::runUntil;

class OfflineMatch : public ::testing::Test {
 protected:
  OfflineMatch() : s({}) {
    EXPECT_TRUE(runUntil(s, 10, [&] { return s.seated(0); }));
    s.pilot(0)->setEnabled(false);
    test_support::holdBots(s.peer(0));
    s.run(2);  // the fire control's window after the pilot's last press has passed, its shots have flown
  }
  engine::World& w() { return s.peer(0); }
  combat::Player& local() {
    engine::World::Scope in(w());
    return *connection::GameManager::GetInstance()->localPlayer;
  }
  combat::Player& bot(int seat) {
    engine::World::Scope in(w());
    for (combat::Player* p : w().findAll<combat::Player>())
      if (p->team() == seat) return *p;
    throw std::runtime_error("no unit in seat " + std::to_string(seat));
  }
  static combat::Shooting& shooting(combat::Player& p) { return *p.sceneObject().component<combat::Shooting>(); }
  void setShared(combat::Player& p, int health, int shield) {
    engine::World::Scope in(w());
    connection::PlayerExtensions::SetHealth(p.GetView(), health);
    connection::PlayerExtensions::SetShield(p.GetView(), shield);
  }
  int health(combat::Player& p) {
    engine::World::Scope in(w());
    return connection::PlayerExtensions::GetHealth(p.GetView());
  }
  int shield(combat::Player& p) {
    engine::World::Scope in(w());
    return connection::PlayerExtensions::GetShield(p.GetView());
  }
  // Fires the unit's next shot now, whatever its fire rate says.
  void shootNow(combat::Player& p) {
    engine::World::Scope in(w());
    p.nextFire = w().time().time() - 1;
    shooting(p).Shoot();
  }
  app::Session s;
};

}  // namespace combat_test
