// What a headless run says when it played no match: one reason per way a
// connection can fail, and none for a match left on purpose.
#include <gtest/gtest.h>

#include "app/match_outcome.h"
#include "engine/world.h"
#include "net/loopback.h"
#include "net/network.h"
#include "net/server/outbox.h"
#include "net/server/server_core.h"

namespace {

constexpr double kFrame = engine::Time::kFixedFrame;

// A server that turns every connection away the moment it says hello.
struct RefusingServer : net::PacketServer {
  std::vector<net::Outgoing> out;
  void connected(net::ConnectionId, const std::string&) override {}
  void received(net::ConnectionId conn, net::Channel, std::span<const uint8_t>) override {
    out.push_back({conn, net::Channel::Reliable, server::Outbox::encode(net::ev::Kicked{"server full"}), false});
    out.push_back({conn, net::Channel::Reliable, nullptr, true});
  }
  void disconnected(net::ConnectionId) override {}
  void tick(double) override {}
  void takeOutgoing(std::vector<net::Outgoing>& o) override {
    o.insert(o.end(), out.begin(), out.end());
    out.clear();
  }
};

// A server that takes connections and never answers them.
struct MuteServer : RefusingServer {
  void received(net::ConnectionId, net::Channel, std::span<const uint8_t>) override {}
};

struct Peer {
  engine::World world{1};
  net::Network& network = world.system<net::Network>();
  app::MatchOutcome outcome{world, "host:1"};
  net::LoopbackNetwork& loopback;

  explicit Peer(net::LoopbackNetwork& l) : loopback(l) {
    world.registerScene(0, "menu", [](engine::World& w) { w.createObject("Menu"); });
    world.registerScene(1, "match", [](engine::World& w) { w.createObject("Arena"); });
    world.loadSceneNow(0);
    network.followMastersScene = true;
    network.setTransportFactory([this](const std::string&, uint16_t) { return loopback.makeClient(); });
    network.connect("host", 1);
  }
  void step(int frames) {
    for (int i = 0; i < frames; ++i) {
      loopback.step(kFrame);
      world.step(kFrame);
    }
  }
  // Makes a room and loads the match in it, as the first peer of a room does.
  void startAMatch() {
    step(3);
    network.client().createRoom("", {});
    step(3);
    network.loadScene(1);
    step(3);
  }
};

}  // namespace

TEST(MatchOutcome, EachFailureSaysWhy) {
  {
    RefusingServer refusing;
    net::LoopbackNetwork loopback(refusing);
    Peer p(loopback);
    p.step(10);
    EXPECT_EQ(p.outcome.failure(), "the room server at host:1 refused this game: server full");
  }
  {
    MuteServer mute;
    net::LoopbackNetwork loopback(mute);
    Peer p(loopback);
    p.step(10);
    EXPECT_TRUE(p.outcome.stillConnecting());
    EXPECT_FALSE(p.outcome.failed());
    p.network.client().disconnect();  // what the menu does when its time is up
    p.step(1);
    EXPECT_EQ(p.outcome.failure(), "no match had started 60 s after Play: the room server at host:1 let no match begin");
  }
  {
    MuteServer mute;
    net::LoopbackNetwork loopback(mute);
    Peer p(loopback);
    loopback.cut(loopback.lastConnectionId());
    p.step(3);
    EXPECT_EQ(p.outcome.failure(), "no room server answered at host:1 (connection lost)");
  }
}

TEST(MatchOutcome, AMatchThatLosesItsServerFailsAndOneLeftOnPurposeDoesNot) {
  engine::Log log;
  server::ServerCore core(log);
  net::LoopbackNetwork loopback(core);
  Peer lost(loopback);
  Peer left(loopback);
  lost.startAMatch();
  left.startAMatch();
  ASSERT_TRUE(lost.outcome.started() && left.outcome.started());
  loopback.cut(1);
  left.network.client().disconnect();
  lost.step(3);
  left.step(3);
  EXPECT_EQ(lost.outcome.failure(),
            "the connection to the room server at host:1 was lost during the match (connection lost)");
  EXPECT_TRUE(lost.outcome.lostDuringMatch());
  EXPECT_FALSE(left.outcome.failed());
  EXPECT_FALSE(left.outcome.lostDuringMatch());
}
