#pragma once
// A server core and several room clients in one process over the loopback
// transport, stepped frame by frame at 1/60 s. Each client's reports are kept
// as short lines, so a test reads like what the peer saw.

#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/time.h"
#include "net/loopback.h"
#include "net/room_client.h"
#include "net/room_recorder.h"
#include "net/server/server_core.h"

namespace server::testing {

using net::testing::Recorder;

struct TestPeer {
  engine::Log log;
  net::RoomClient client{&log};
  Recorder seen{client};
  net::ConnectionId conn = 0;
};

// The options the game itself creates its rooms with.
inline net::RoomOptions gameRoomOptions() {
  net::RoomOptions o;
  o.maxPeers = 12;
  o.cleanupOnLeave = false;
  o.echoProperties = true;
  return o;
}

class LoopbackRoom {
 public:
  static constexpr double kFrame = engine::Time::kFixedFrame;
  static constexpr int32_t kMatchScene = 1;

  explicit LoopbackRoom(net::LoopbackOptions options = {})
      : core(serverLog), network(core, options), options_(options) {}

  engine::Log serverLog;
  ServerCore core;
  net::LoopbackNetwork network;
  std::vector<std::unique_ptr<TestPeer>> peers;
  double now = 0.0;

  TestPeer& addPeer(const std::string& nickname) {
    auto peer = std::make_unique<TestPeer>();
    peer->client.setNickname(nickname);
    peer->client.connect(network.makeClient());
    peer->conn = network.lastConnectionId();
    peers.push_back(std::move(peer));
    return *peers.back();
  }
  // One frame: every client takes in what arrived and sends, then the network moves it.
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      for (auto& p : peers) p->client.update(now);
      network.step(kFrame);
      now += kFrame;
    }
  }
  // Frames until every message in flight has arrived and been reported.
  void settle() { step(4 + 4 * network_delay_frames()); }
  // A connected peer in a room: joins a random room, or makes one if there is
  // none and loads the match in it, as the game's first peer does (random join
  // offers only rooms with a scene).
  TestPeer& enter(const std::string& nickname) {
    TestPeer& p = addPeer(nickname);
    settle();
    p.client.joinRandomRoom();
    settle();
    if (!p.client.inRoom()) {
      p.client.createRoom("", gameRoomOptions());
      settle();
      p.client.loadScene(kMatchScene);
      settle();
    }
    p.seen.take();
    return p;
  }
  void setDelayFrames(int frames) {
    options_.delayFrames = frames;
    network.setOptions(options_);
  }

 private:
  int network_delay_frames() const { return options_.delayFrames; }
  net::LoopbackOptions options_;  // set last; the network holds its own copy
};

}  // namespace server::testing
