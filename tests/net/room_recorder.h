#pragma once
// Records what a room client reports, one short line per report, so a test
// reads like what the peer saw.

#include <string>
#include <vector>

#include "net/room_client.h"

namespace net::testing {

inline std::string keysOf(const Properties& props) {
  std::string keys;
  for (const auto& [key, value] : props) keys += (keys.empty() ? "" : ",") + key;
  return keys;
}

class Recorder : public RoomListener {
 public:
  std::vector<std::string> lines;
  std::vector<IncomingCall> calls;
  std::vector<ev::Stream> streams;

  void onConnected() override { add("connected"); }
  void onLobbyJoined() override { add("lobby"); }
  void onJoinRandomFailed(Refusal r, const std::string&) override {
    add(std::string("join random failed: ") + refusalName(r));
  }
  void onCreateRoomFailed(Refusal r, const std::string&) override {
    add(std::string("create failed: ") + refusalName(r));
  }
  void onJoinRoomFailed(Refusal r, const std::string&) override { add(std::string("join failed: ") + refusalName(r)); }
  void onRoomCreated() override { add("created"); }
  void onRoomJoined() override { add("joined"); }
  void onRoomLeft() override { add("left room"); }
  void onPeerEntered(const PeerState& p) override { add("entered " + std::to_string(p.number)); }
  void onPeerLeft(const PeerState& p) override { add("left " + std::to_string(p.number)); }
  void onMasterChanged(PeerNumber m) override { add("master " + std::to_string(m)); }
  void onRoomPropertiesChanged(const Properties& changes, PeerNumber sender) override {
    add("room props from " + std::to_string(sender) + ": " + keysOf(changes));
  }
  void onPeerPropertiesChanged(PeerNumber peer, const Properties& changes, PeerNumber sender) override {
    add("props of " + std::to_string(peer) + " from " + std::to_string(sender) + ": " + keysOf(changes));
  }
  void onCall(const IncomingCall& c) override {
    calls.push_back(c);
    add("call " + c.method + " on " + std::to_string(c.viewId) + " from " + std::to_string(c.sender));
  }
  void onInstantiate(const ev::Instantiated& i) override {
    add("instantiate " + i.templateName + " " + std::to_string(i.viewIds.front()) + " from " +
        std::to_string(i.sender));
  }
  void onDestroyed(int32_t viewId, PeerNumber sender) override {
    add("destroy " + std::to_string(viewId) + " from " + std::to_string(sender));
  }
  void onOwnershipChanged(int32_t viewId, PeerNumber previous, PeerNumber owner) override {
    add("owner of " + std::to_string(viewId) + ": " + std::to_string(previous) + " -> " + std::to_string(owner));
  }
  void onStream(const ev::Stream& s) override {
    streams.push_back(s);
    add("stream " + std::to_string(s.viewId) + " from " + std::to_string(s.sender));
  }
  void onSceneLoad(int32_t index) override { add("scene " + std::to_string(index)); }
  void onRefused(size_t operation, Refusal r, const std::string&) override {
    add(std::string("refused ") + operationName(operation) + ": " + refusalName(r));
  }
  void onDisconnected(const std::string& reason) override { add("disconnected: " + reason); }

  // Lines since the last take.
  std::vector<std::string> take() {
    std::vector<std::string> out(lines.begin() + static_cast<std::ptrdiff_t>(taken_), lines.end());
    taken_ = lines.size();
    return out;
  }

 private:
  void add(std::string line) { lines.push_back(std::move(line)); }
  size_t taken_ = 0;
};

}  // namespace net::testing
