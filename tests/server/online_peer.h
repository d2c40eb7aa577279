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

class OnlinePeer : public net::RoomListener {
 public:
  OnlinePeer(uint16_t port, const std::string& name) : client(&log) {
    client.setListener(this);
    client.setNickname(name);
    client.connect(std::make_unique<net::EnetClientTransport>("127.0.0.1", port));
  }

  // Pumps this peer (and `others`) until `done` or `seconds` pass.
  bool pumpUntil(const std::function<bool()>& done, double seconds, std::vector<OnlinePeer*> others = {}) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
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

  void onConnected() override { ++connects; }
  void onRoomJoined() override { ++joins; }
  void onJoinRandomFailed(net::Refusal r, const std::string&) override { randomRefusals.push_back(r); }
  void onDisconnected(const std::string& reason) override { disconnects.push_back(reason); }

  engine::Log log;
  net::RoomClient client;
  int connects = 0, joins = 0;
  std::vector<net::Refusal> randomRefusals;
  std::vector<std::string> disconnects;
};

}  // namespace server::testing
