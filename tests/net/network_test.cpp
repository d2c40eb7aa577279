// The world's network system with real worlds: one per peer, a server core
// between them over the loopback transport, every world stepped at 1/60 s.
#include <gtest/gtest.h>

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "engine/world.h"
#include "net/loopback.h"
#include "net/net_view.h"
#include "net/remote_call.h"
#include "net/network.h"
#include "net/server/server_core.h"
#include "net/wire.h"

namespace net {
namespace {

constexpr double kFrame = engine::Time::kFixedFrame;
constexpr int kMenu = 0, kMatch = 1;
const glm::quat kNoRotation(1, 0, 0, 0);

// A unit: answers its assembly call once, streams its turret yaw, and its
// body's placement travels with the transform synchronisation.
class Unit : public engine::Behaviour {
 public:
  int assembled = 0;
  int16_t turret = 0;
  int streamsRead = 0;
  void onWake() override {
    NetView* view = sceneObject().component<NetView>();
    view->syncTransform = true;
    view->onRpc("AssembleTorvane", [this](const IncomingCall&) { ++assembled; });
    view->setStream([this] { return std::vector<Value>{Value::i16(turret)}; },
                    [this](const std::vector<Value>& v) {
                      turret = static_cast<int16_t>(v.at(0).toInt());
                      ++streamsRead;
                    });
  }
};

// The long-lived manager with the fixed view 999 that the master seats peers through.
class Manager : public engine::Behaviour {
 public:
  std::vector<IncomingCall> seated;
  void onWake() override {
    NetView& view = sceneObject().addComponent<NetView>();
    view.setSceneViewId(999);
    view.onRpc("spawnPrefab", [this](const IncomingCall& c) { seated.push_back(c); }, NetView::From::Master);
  }
};

struct Peer {
  engine::World world;
  Network& network;
  Manager* manager = nullptr;
  std::vector<std::string> events;
  std::vector<engine::Subscription> subscriptions;

  explicit Peer(uint64_t seed) : world(seed), network(world.system<Network>()) {
    world.registerScene(kMenu, "menu", [this](engine::World& w) {
      engine::SceneObject& m = w.createObject("NetworkManager");
      w.keepAcrossLoads(m);
      manager = &m.addComponent<Manager>();
    });
    world.registerScene(kMatch, "match", [](engine::World& w) { w.createObject("Arena"); });
    world.registerTemplate("Player", [](engine::SceneObject& root) {
      root.addComponent<NetView>();
      root.addComponent<Unit>();
    });
    world.loadSceneNow(kMenu);
    subscriptions.push_back(network.events().connected.subscribe([this] { events.push_back("connected"); }));
    subscriptions.push_back(network.events().roomCreated.subscribe([this] { events.push_back("created"); }));
    subscriptions.push_back(network.events().roomJoined.subscribe([this] { events.push_back("joined"); }));
  }
  RoomClient& client() { return network.client(); }
  std::vector<Unit*> units() { return world.findAll<Unit>(); }
};

class Room : public ::testing::Test {
 protected:
  engine::Log serverLog;
  server::ServerCore core{serverLog};
  LoopbackNetwork loopback{core};
  std::vector<std::unique_ptr<Peer>> peers;

  Peer& addPeer() {
    peers.push_back(std::make_unique<Peer>(peers.size() + 1));
    Peer& p = *peers.back();
    p.network.followMastersScene = true;
    p.network.setTransportFactory([this](const std::string&, uint16_t) { return loopback.makeClient(); });
    return p;
  }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      for (auto& p : peers) p->world.step(kFrame);
      loopback.step(kFrame);
    }
  }
  // Connects and joins a random room, making one (and loading the match for it) if none is open.
  Peer& enter() {
    Peer& p = addPeer();
    p.network.connect("127.0.0.1", kDefaultServerPort);
    step(3);
    p.client().joinRandomRoom();
    step(3);
    if (!p.client().inRoom()) {
      RoomOptions options;
      options.maxPeers = 12;
      options.cleanupOnLeave = false;
      p.client().createRoom("", options);
      step(3);
      p.network.loadScene(kMatch);
    }
    step(3);
    return p;
  }
};

TEST_F(Room, OfflineReportsInOrderAndDeliversAtOnce) {
  Peer& p = addPeer();
  p.subscriptions.push_back(p.network.events().connected.subscribe([&] { p.client().joinRandomRoom(); }));
  p.client().startOffline();
  EXPECT_EQ(p.events, (std::vector<std::string>{"connected", "created", "joined"}));
  EXPECT_TRUE(p.client().isMaster());

  engine::SceneObject* unit = p.network.instantiate("Player", {1, 0, 1}, kNoRotation);
  ASSERT_NE(unit, nullptr);
  NetView* view = unit->component<NetView>();
  EXPECT_EQ(view->viewId(), 1001);
  EXPECT_TRUE(view->isMine());
  EXPECT_EQ(view->creator(), 1);
  p.world.step(kFrame);
  view->rpc("AssembleTorvane", CallTarget::AllBufferedViaServer);
  EXPECT_EQ(unit->component<Unit>()->assembled, 1);  // no server: at once
}

TEST_F(Room, LateJoinerLoadsTheRoomsSceneBeforeItsObjectsArrive) {
  Peer& a = enter();
  EXPECT_EQ(a.world.activeSceneIndex(), kMatch);
  engine::SceneObject* unit = a.network.instantiate("Player", {2, 0, 0}, kNoRotation, 0, {Value::i32(7)});
  ASSERT_NE(unit, nullptr);
  step();
  unit->component<NetView>()->rpc("AssembleTorvane", CallTarget::AllBufferedViaServer);
  step(3);

  Peer& b = enter();  // its world is still on the menu when the room's objects arrive
  EXPECT_EQ(b.world.activeSceneIndex(), kMatch);
  ASSERT_EQ(b.units().size(), 1u);  // made in the match scene, not wiped by loading it
  Unit* copy = b.units()[0];
  EXPECT_EQ(copy->assembled, 1);
  NetView* view = copy->sceneObject().component<NetView>();
  EXPECT_EQ(view->viewId(), 1001);
  EXPECT_EQ(view->creator(), 1);
  EXPECT_FALSE(view->isMine());
  EXPECT_EQ(view->instantiationData(), std::vector<Value>{Value::i32(7)});
  EXPECT_EQ(copy->sceneObject().name(), "Player(Clone)");
}

TEST_F(Room, CallsReachTheHandlerOfTheirMethodAndMasterOnlyCallsCheckTheSender) {
  Peer& a = enter();
  Peer& b = enter();
  Peer& c = enter();
  NetView* managerA = a.manager->sceneObject().component<NetView>();
  EXPECT_TRUE(managerA->isMine());  // a scene view: the master's
  EXPECT_FALSE(c.manager->sceneObject().component<NetView>()->isMine());

  managerA->rpc("spawnPrefab", CallTarget::Peer, {Value::peer(2), Value::i32(1)}, 2);
  c.manager->sceneObject().component<NetView>()->rpc("spawnPrefab", CallTarget::Others,
                                                        {Value::peer(3), Value::i32(0)});
  step(4);
  ASSERT_EQ(b.manager->seated.size(), 1u);  // the master's call; c's was ignored
  EXPECT_EQ(b.manager->seated[0].args, (std::vector<Value>{Value::peer(2), Value::i32(1)}));
  EXPECT_TRUE(a.manager->seated.empty());
  EXPECT_TRUE(b.world.log().contains(engine::LogLevel::Info,
                                     "network: spawnPrefab from peer 3 ignored: only the master sends it"));
}

// A seating call sent just before the master role moved is not lost on the
// way; after a moment, the previous master is a peer like any other again.
TEST_F(Room, ACallFromThePreviousMasterCountsForAMomentAfterTheRoleMoved) {
  Peer& a = enter();
  Peer& b = enter();
  Peer& c = enter();
  std::vector<PeerNumber> heard;
  NetView& atC = *c.manager->sceneObject().component<NetView>();
  atC.onRpc("Seat", [&](const IncomingCall& call) { heard.push_back(call.sender); }, NetView::From::RecentMaster);
  auto seatFrom = [](Peer& p) { p.manager->sceneObject().component<NetView>()->rpc("Seat", CallTarget::Peer, {}, 3); };
  a.client().setMaster(2);
  step(3);
  ASSERT_EQ(c.client().masterPeer(), 2);
  seatFrom(a);  // sent before it heard; arrives after the change
  seatFrom(b);
  step(3);
  EXPECT_EQ(heard, (std::vector<PeerNumber>{1, 2}));
  step(static_cast<int>(kPreviousMasterGraceSeconds / kFrame));
  seatFrom(a);
  seatFrom(c);
  step(3);
  EXPECT_EQ(heard, (std::vector<PeerNumber>{1, 2})) << "the moment has passed, and a peer never was master";
  EXPECT_TRUE(c.world.log().contains(engine::LogLevel::Info, "network: Seat from peer 1 ignored: only the master sends it"));
}

constexpr RemoteCall<int16_t, std::string> kTaunt{"Taunt", CallTarget::Others, Sender::Anyone};

// A wrong argument count or type does not build.
template <class... A>
concept Sendable = requires(NetView& v, A... a) { send(v, kTaunt, a...); };
static_assert(Sendable<int16_t, std::string>);
static_assert(!Sendable<int, std::string>, "an int is not silently narrowed into an i16");
static_assert(!Sendable<int16_t>, "a missing argument does not build");
static_assert(!Sendable<int16_t, std::string, bool>, "an extra argument does not build");

TEST_F(Room, TypedCallsArriveTypedAndACallOfAnotherShapeIsDroppedWithOneLine) {
  Peer& a = enter();
  Peer& b = enter();
  NetView* viewA = a.manager->sceneObject().component<NetView>();
  NetView* viewB = b.manager->sceneObject().component<NetView>();
  std::vector<std::pair<int16_t, std::string>> heard;
  PeerNumber from = 0;
  handle(*viewB, kTaunt, [&](PeerNumber sender, int16_t n, const std::string& text) {
    from = sender;
    heard.emplace_back(n, text);
  });

  EXPECT_TRUE(send(*viewA, kTaunt, int16_t{3}, std::string("hi")));
  viewA->rpc("Taunt", CallTarget::Others, {Value::i32(3), Value::text("hi")});  // i32 where an i16 belongs
  viewA->rpc("Taunt", CallTarget::Others, {Value::i16(3)});                      // too short
  step(4);

  EXPECT_EQ(heard, (std::vector<std::pair<int16_t, std::string>>{{3, "hi"}}));
  EXPECT_EQ(from, 1);
  EXPECT_TRUE(b.world.log().contains(engine::LogLevel::Warning,
                                     "network: call Taunt from peer 1 dropped: expected (i16, text), got (i32, text)"));
  EXPECT_TRUE(
      b.world.log().contains(engine::LogLevel::Warning, "network: call Taunt from peer 1 dropped: expected (i16, text), got (i16)"));
}

TEST_F(Room, TheOwnersStreamAndPlacementReachTheOthersSmoothly) {
  Peer& a = enter();
  Peer& b = enter();
  engine::SceneObject* unit = a.network.instantiate("Player", {0, 0, 0}, kNoRotation);
  step(4);
  ASSERT_EQ(b.units().size(), 1u);
  Unit* copy = b.units()[0];
  Unit* own = unit->component<Unit>();
  own->turret = -45;
  // The owner walks along x at 3 m/s for a second, then stops.
  for (int i = 0; i < 60; ++i) {
    unit->transform().setPosition(unit->transform().position() + glm::vec3(3.0f * kFrame, 0, 0));
    step();
  }
  EXPECT_NEAR(copy->streamsRead, 10, 2);  // ten a second
  EXPECT_EQ(copy->turret, -45);
  const float lag = unit->transform().position().x - copy->transform().position().x;
  EXPECT_GT(lag, 0.0f);   // it follows, it does not jump ahead
  EXPECT_LT(lag, 0.75f);  // a quarter of a second behind at most
  step(60);
  EXPECT_NEAR(copy->transform().position().x, 3.0f, 0.01f);  // settles where the owner stopped

  // A reset jumps: no glide back from where the unit died.
  copy->sceneObject().component<NetView>()->resetPlacement({-5, 0, 0}, kNoRotation);
  EXPECT_EQ(copy->transform().position(), glm::vec3(-5, 0, 0));
}

// The placement travels quantised: a unit anywhere in the arena, turned any
// way, lands within a centimetre and a degree of its owner's, and costs a
// fraction of the full vector and rotation on the wire.
TEST_F(Room, APlacementTravelsPackedAndLandsWithinACentimetreAndADegree) {
  constexpr size_t kFullPlacementBytes = 2 + 13 + 17;  // list header, vec3, quat
  Peer& a = enter();
  Peer& b = enter();
  engine::SceneObject* unit = a.network.instantiate("Player", {0, 0, 0}, kNoRotation);
  step(4);
  ASSERT_EQ(b.units().size(), 1u);
  Unit* copy = b.units()[0];
  struct Case { glm::vec3 position; glm::quat rotation; };
  const Case cases[] = {
      {{12.345f, 0.5f, -7.891f}, glm::angleAxis(glm::radians(37.0f), glm::vec3(0, 1, 0))},
      {{-49.99f, 0.0f, 49.99f}, glm::angleAxis(glm::radians(-170.0f), glm::normalize(glm::vec3(0.2f, 1, 0.1f)))},
      {{0.004f, 2.0f, -0.006f}, glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0))},
  };
  for (const Case& c : cases) {
    unit->transform().setPosition(c.position);
    unit->transform().setRotation(c.rotation);
    step(120);
    EXPECT_LT(glm::length(copy->transform().position() - c.position), 0.01f);
    const float degreesOff = glm::degrees(glm::angle(glm::normalize(copy->transform().rotation() * glm::inverse(c.rotation))));
    EXPECT_LT(std::min(degreesOff, 360.0f - degreesOff), 1.0f);
  }
  const std::vector<Value> state = unit->component<NetView>()->writeState();
  EXPECT_LE(encodeValue(state.at(0)).size(), kFullPlacementBytes / 2);
}

TEST_F(Room, OnlyTheOwnerOrTheMasterDestroysAnObjectForEveryone) {
  Peer& a = enter();
  Peer& b = enter();
  Peer& c = enter();
  engine::SceneObject* unit = b.network.instantiate("Player", {}, kNoRotation);
  step(4);
  ASSERT_EQ(c.units().size(), 1u);
  c.network.destroy(c.units()[0]->sceneObject());  // neither owner nor master
  step(4);
  EXPECT_EQ(a.units().size(), 1u);
  EXPECT_EQ(c.units().size(), 1u);  // not removed here alone either
  a.network.destroy(a.units()[0]->sceneObject());  // the master may
  step(4);
  EXPECT_TRUE(a.units().empty());
  EXPECT_TRUE(b.units().empty());
  EXPECT_TRUE(c.units().empty());
  (void)unit;
}

TEST_F(Room, ASceneThatCannotLoadDoesNotHoldTheRoomsMessages) {
  Peer& a = enter();
  Peer& b = enter();
  a.network.loadScene(7);  // in no build
  step(4);
  NetView* manager = a.manager->sceneObject().component<NetView>();
  manager->rpc("spawnPrefab", CallTarget::Others, {Value::peer(2), Value::i32(4)});
  step(4);
  EXPECT_EQ(b.manager->seated.size(), 1u);
}

}  // namespace
}  // namespace net
