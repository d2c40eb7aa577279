/*
 * Wraps a room client on an ENet transport and turns its events into counters and lists that a
 * test can check. The constructor subscribes first and connects last, so no event is missed.
 * Nothing runs in the background: the connection moves only when update() is called, so a test
 * that waits on several peers passes the rest to pumpUntil() as `others`. The two virtual handlers
 * let a derived peer act on an event as it comes in.
 */
#pragma once
// A room client over ENet to a real server, as the game uses it, with what
// it heard kept for the test.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "net/enet_client.h"
#include "net/room_client.h"

namespace server::testing {

class OnlinePeer {
 public:
  OnlinePeer(uint16_t port, const std::string& name) : client(&log) {
    net::RoomEvents& e = client.events();
    subscriptions.push_back(e.connected.subscribe([this] { onConnected(); }));
    subscriptions.push_back(e.roomJoined.subscribe([this] { ++joins; }));
    subscriptions.push_back(e.joinRandomFailed.subscribe(
        [this](net::Refusal r, const std::string& detail) { onJoinRandomFailed(r, detail); }));
    subscriptions.push_back(e.disconnected.subscribe([this](const std::string& why) { disconnects.push_back(why); }));
    client.setNickname(name);
    client.connect(std::make_unique<net::EnetClientTransport>("127.0.0.1", port));
  }
  virtual ~OnlinePeer() = default;

  // Pumps this peer (and `others`) until `done` or `seconds` pass.
  bool pumpUntil(const std::function<bool()>& done, double seconds, std::vector<OnlinePeer*> others = {}) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the clock, so one that already holds returns true even with
    // zero seconds.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      update();
      for (OnlinePeer* p : others) p->update();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  void update() {
    client.update(std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count());
  }

  virtual void onConnected() { ++connects; }
  virtual void onJoinRandomFailed(net::Refusal r, const std::string&) { randomRefusals.push_back(r); }

  engine::Log log;
  net::RoomClient client;
  // Declared after the client, so the subscriptions are destroyed before it.
  std::vector<engine::Subscription> subscriptions;
  int connects = 0, joins = 0;
  std::vector<net::Refusal> randomRefusals;
  std::vector<std::string> disconnects;
};

}  // namespace server::testing
