#pragma once
// Helpers for match tests: read a peer's view of the shared state.

#include <map>
#include <string>
#include <vector>

#include "app/session.h"
#include "common/run_until.h"
#include "bots/bot_override.h"
#include "combat/bullet.h"
#include "combat/damage.h"
#include "combat/player.h"
#include "common/held_bots.h"
#include "connection/game_manager.h"
#include "connection/keys.h"
#include "frontend/ui_game.h"
#include "connection/net_access.h"
#include "connection/room_door.h"
#include "connection/network_manager.h"
#include "connection/player_extensions.h"
#include "connection/room_extensions.h"
#include "net/net_view.h"
#include "net/room_recorder.h"
#include "scene/pool_manager.h"

namespace match_test {

inline std::vector<int> roomArray(engine::World& world, const std::string& key) {
  engine::World::Scope in(world);
  auto it = connection::room().roomProperties().find(key);
  if (it == connection::room().roomProperties().end()) return {};
  const auto* a = it->second.get<std::vector<int32_t>>();
  return a ? std::vector<int>(a->begin(), a->end()) : std::vector<int>{};
}

inline std::vector<combat::Player*> units(engine::World& world) {
  engine::World::Scope in(world);
  return world.findAll<combat::Player>();
}

// The unit seated in a slot on this peer, or null.
inline combat::Player* unitInSeat(engine::World& world, int seat) {
  engine::World::Scope in(world);
  for (combat::Player* p : world.findAll<combat::Player>())
    if (!p->sceneObject().destroyQueued() && p->team() == seat) return p;
  return nullptr;
}

inline net::PeerNumber masterOf(engine::World& world) {
  engine::World::Scope in(world);
  return connection::room().masterPeer();
}

inline net::PeerNumber localOf(engine::World& world) {
  engine::World::Scope in(world);
  return connection::room().localPeer();
}

inline int localSeat(engine::World& world) {
  engine::World::Scope in(world);
  return connection::PlayerExtensions::GetTeam(connection::localPeer());
}

using test_support::runUntil;

// Every master change each peer hears, from the moment it is made.
struct MasterChanges {
  std::vector<std::vector<net::PeerNumber>> heard;
  std::vector<engine::Subscription> subscriptions;
  explicit MasterChanges(app::Session& s) : heard(s.peerCount()) {
    for (size_t i = 0; i < s.peerCount(); ++i) {
      engine::World::Scope in(s.peer(i));
      subscriptions.push_back(
          connection::netEvents().masterChanged.subscribe([this, i](net::PeerNumber m) { heard[i].push_back(m); }));
    }
  }
  size_t total() const {
    size_t n = 0;
    for (const auto& h : heard) n += h.size();
    return n;
  }
};

// The live units on a peer, by seat: a seat held by none or by two shows here.
inline std::vector<int> unitsPerSeat(engine::World& world) {
  engine::World::Scope in(world);
  std::vector<int> perSeat(connection::keys::kSeats, 0);
  for (combat::Player* p : world.findAll<combat::Player>()) {
    if (p->sceneObject().destroyQueued()) continue;
    const int seat = p->team();
    if (seat >= 0 && seat < connection::keys::kSeats) ++perSeat[static_cast<size_t>(seat)];
  }
  return perSeat;
}

// The human units on a peer, by the peer that made each.
inline std::map<net::PeerNumber, int> humanUnitsByMaker(engine::World& world) {
  engine::World::Scope in(world);
  std::map<net::PeerNumber, int> count;
  for (combat::Player* p : world.findAll<combat::Player>())
    if (!p->isAi && !p->sceneObject().destroyQueued()) ++count[p->GetView().creator()];
  return count;
}

// A room client of the test's own on the session's in-process server: a
// player whose program does only what the test makes it do (or a hostile one).
struct BarePeer {
  engine::Log log;
  net::RoomClient client{&log};
  net::testing::Recorder seen{client};
  explicit BarePeer(app::Session& s) {
    client.connect(s.loopback()->makeClient());
  }
};

// Steps the session, the bare peer taking in and sending once each frame.
inline void stepWith(app::Session& s, BarePeer& bare, int frames) {
  for (int i = 0; i < frames; ++i) {
    bare.client.update(s.peer(0).time().realSeconds());
    s.step();
  }
}

// Nobody fights from now on: every peer's bots are held and its pilot lets
// go, so no human dies and leaves the match (a dead human comes back under a
// new peer number), for tests of seats and roles.
inline void keepThePeace(app::Session& s) {
  for (size_t i = 0; i < s.peerCount(); ++i) {
    if (!s.alive(i)) continue;
    test_support::holdBots(s.peer(i));
    if (s.pilot(i)) s.pilot(i)->setEnabled(false);
  }
}

// Runs until every peer is seated, holding each peer's bots and stopping its
// pilot once it is seated: nobody moves or fights unless a test says so.
inline bool seatInPeace(app::Session& s, double seconds = 20) {
  return runUntil(s, seconds, [&] {
    bool all = true;
    for (size_t i = 0; i < s.peerCount(); ++i) {
      if (!s.alive(i)) continue;
      test_support::holdBots(s.peer(i));
      if (s.seated(i))
        s.pilot(i)->setEnabled(false);
      else
        all = false;
    }
    return all;
  });
}

inline std::string roomOf(engine::World& world) {
  engine::World::Scope in(world);
  return connection::room().roomName();
}

// The master's judgement of a killing hit on `victim`, as a shot from
// `shooter` would bring it (none: a shot whose unit is gone).
// One plain shot at `victim`, judged on the master at once.
inline void shootOnce(engine::World& master, combat::Player& victim, combat::Player* shooter = nullptr) {
  engine::World::Scope in(master);
  engine::SceneObject* shot =
      scene::PoolManager::Spawn(*master.templateObject("Shot"), {0, 50, 0}, glm::quat(1, 0, 0, 0));
  auto& bullet = *shot->component<combat::Bullet>();
  if (shooter) bullet.owner = engine::Ref<engine::SceneObject>(shooter->sceneObject());
  combat::TakeDamage(victim, bullet);
}

inline void killWithAShot(engine::World& master, combat::Player& victim, combat::Player* shooter = nullptr) {
  {
    engine::World::Scope in(master);
    connection::PlayerExtensions::SetHealth(victim.GetView(), 1);
    connection::PlayerExtensions::SetShield(victim.GetView(), 0);
  }
  shootOnce(master, victim, shooter);
}

// Which of the session's first two peers is the master.
inline size_t masterOfTwo(app::Session& s) { return masterOf(s.peer(0)) == localOf(s.peer(0)) ? 0 : 1; }

// How many of the world's log lines hold `text`.
inline size_t logLinesWith(engine::World& world, const std::string& text) {
  size_t n = 0;
  for (const engine::LogEntry& e : world.log().entries()) n += e.text.find(text) != std::string::npos;
  return n;
}

inline app::SessionOptions onlinePeers(int peers, bool joinInTurn = true) {
  app::SessionOptions o;
  o.peers = peers;
  o.unlockAll = true;
  o.joinInTurn = joinInTurn;
  return o;
}

}  // namespace match_test
