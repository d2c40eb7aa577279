#pragma once
// Whether a peer's match started and it was seated, and when it never was or
// its connection went, why: a headless run tells each peer's outcome in one
// line, and one in which no peer played ends with kNoMatchExitCode, so a
// script can tell it from one that played.

#include <string>

#include "engine/event.h"
#include "engine/world.h"
#include "net/room_client.h"

namespace app {

constexpr int kNoMatchExitCode = 3;
// The run played, but every peer that played lost its connection during the match.
constexpr int kConnectionLostExitCode = 4;

class MatchOutcome {
 public:
  // Follows the peer's network and scenes; `server` names the room server for
  // the messages ("127.0.0.1:27015"), empty when the peer plays in process.
  MatchOutcome(engine::World& world, std::string server);

  // The peer has been in a room with the match loaded.
  bool started() const { return started_; }
  // The connection failed, was refused or went: the run has nothing more to play.
  bool failed() const { return !failure_.empty(); }
  const std::string& failure() const { return failure_; }
  // The peer went online and is still on its way into a match.
  bool stillConnecting() const;
  // The peer's own unit has been in a match: it played. Told by whoever steps the peer.
  void noteSeated() { seated_ = true; }
  bool seated() const { return seated_; }
  // The connection went while the peer was in a match (not one it left itself).
  bool lostDuringMatch() const { return lostDuringMatch_; }
  // One line for the run's end: "played", or "never seated: " and why, after
  // a run of `seconds` ("played; then " and what went wrong after it played).
  std::string report(double seconds) const;

 private:
  void onDisconnected(const std::string& reason);
  void onRoomRefused(const std::string& what);
  std::string serverName() const;

  engine::World& world_;
  const net::RoomClient& room_;
  std::string server_;
  bool connected_ = false;
  bool started_ = false;
  bool seated_ = false;
  bool lostDuringMatch_ = false;
  bool inRoom_ = false;
  std::string failure_;
  std::vector<engine::Subscription> subscriptions_;
};

}  // namespace app
