#pragma once
// An offline match in which a test watches one bot's brain at work: the
// autopilot is off and every other bot is held still, so only the watched
// bot roams, scans and shoots.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bots/bot_override.h"
#include "common/held_bots.h"
#include "match/match_fixture.h"
#include "navigation/nav_agent.h"
#include "physics/rigidbody.h"

namespace bots_test {

using match_test::runUntil;
using match_test::unitInSeat;

class OneBrain : public ::testing::Test {
 protected:
  static constexpr int kWatched = 6;

  OneBrain() : s({}) {
    EXPECT_TRUE(runUntil(s, 10, [&] { return s.seated(0); }));
    s.pilot(0)->setEnabled(false);
    test_support::holdBots(w());
    wake(kWatched);
  }
  engine::World& w() { return s.peer(0); }
  combat::Player& unit(int seat) { return *unitInSeat(w(), seat); }
  bots::BotOverride& brain(int seat) { return *unit(seat).sceneObject().component<bots::BotOverride>(); }
  combat::Player& local() {
    engine::World::Scope in(w());
    return *connection::GameManager::GetInstance()->localPlayer;
  }
  // Switches one bot's brain back on, as the owner starts it.
  void wake(int seat) {
    engine::World::Scope in(w());
    bots::BotOverride& b = brain(seat);
    b.setEnabled(true);
    b.isNewMaster = true;  // from where it stands
    b.stopAllRoutines();
    b.onStart();
  }
  // Keeps a unit standing next to another, as if it followed it about. Its
  // body is stopped too: placed every frame it never lands, and the speed
  // that gravity gives it would carry it through the floor.
  void pinBeside(combat::Player& follower, combat::Player& leader, glm::vec3 offset) {
    engine::World::Scope in(w());
    follower.transform().setPosition(leader.transform().position() + offset);
    if (follower.motion.rb) follower.motion.rb->setVelocity(glm::vec3(0));
  }
  void setShared(combat::Player& p, int health, int shield) {
    engine::World::Scope in(w());
    connection::PlayerExtensions::SetHealth(p.GetView(), health);
    connection::PlayerExtensions::SetShield(p.GetView(), shield);
  }
  app::Session s;
};

}  // namespace bots_test
