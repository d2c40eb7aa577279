/*
 * Follows one peer through connection, room and match by listening to its network and scene
 * events, and turns what happened into a line for the run's end. The handlers set flags as events
 * arrive; report() reads them afterwards. started_, connected_ and lostDuringMatch_ are never
 * cleared, and the first text put in failure_ stands whatever follows. Seating is not heard here:
 * whoever steps the peer passes it in through noteSeated().
 */
#include "app/match_outcome.h"

#include "content/scenes.h"
#include "frontend/ui_main.h"
#include "net/network.h"

namespace app {

namespace {
bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }
}  // namespace

MatchOutcome::MatchOutcome(engine::World& world, std::string server)
    : world_(world), room_(world.system<net::Network>().client()), server_(std::move(server)) {
  net::RoomEvents& ev = world.system<net::Network>().events();
  // The handlers hold this, so the object must stay at its address for as long as they can fire.
  subscriptions_.push_back(ev.connected.subscribe([this] { connected_ = true; }));
  subscriptions_.push_back(ev.roomJoined.subscribe([this] {
    inRoom_ = true;
    // The room and the match scene may come in either order, so each handler checks for the other
    // half: joining looks at the active scene, loading looks at inRoom_.
    if (world_.activeSceneIndex() == content::kMatchScene) started_ = true;
  }));
  subscriptions_.push_back(ev.roomLeft.subscribe([this] { inRoom_ = false; }));
  subscriptions_.push_back(world.sceneLoaded().subscribe([this](int index) {
    if (inRoom_ && index == content::kMatchScene) started_ = true;
  }));
  subscriptions_.push_back(ev.createRoomFailed.subscribe(
      [this](net::Refusal r, const std::string&) { onRoomRefused(std::string("made no room: ") + net::refusalName(r)); }));
  subscriptions_.push_back(ev.disconnected.subscribe([this](const std::string& reason) { onDisconnected(reason); }));
}

std::string MatchOutcome::serverName() const { return server_.empty() ? "the room server" : "the room server at " + server_; }

bool MatchOutcome::stillConnecting() const {
  return !started_ && !room_.isOffline() && room_.state() != net::RoomClient::State::Disconnected;
}

std::string MatchOutcome::report(double seconds) const {
  if (seated_) return failed() ? "played; then " + failure_ : "played";
  std::string why;
  if (failed())
    why = failure_;
  else if (stillConnecting())
    why = "still on its way into a match when the run ended after " + std::to_string(static_cast<int>(seconds)) + " s";
  else if (started_)
    why = "in a match that had not seated it when the run ended";
  else
    why = "it never went online (its turn to press Play never came)";
  return "never seated: " + why;
}

void MatchOutcome::onRoomRefused(const std::string& what) {
  if (failure_.empty()) failure_ = serverName() + " " + what;
}

// A disconnect this peer asked for is the end of a match it left on purpose,
// or, before any match, the menu giving up on the connection.
void MatchOutcome::onDisconnected(const std::string& reason) {
  inRoom_ = false;
  if (!failure_.empty()) return;
  const bool asked = reason == net::RoomClient::kAskedToDisconnect;
  if (started_) {
    // Leaving a started match on purpose is no failure: failure_ stays empty and failed() stays
    // false.
    if (asked) return;
    // Said as what it is: the match was played, and the connection went in it.
    failure_ = "the connection to " + serverName() + " was lost during the match (" + reason + ")";
    lostDuringMatch_ = true;
    return;
  }
  if (asked) {
    failure_ = "no match had started " + std::to_string(static_cast<int>(frontend::UIMain::kConnectTimeoutSeconds)) +
               " s after Play: " + serverName() + " let no match begin";
  } else if (startsWith(reason, "unknown host")) {
    failure_ = "cannot find " + serverName() + ": " + reason;
  } else if (startsWith(reason, "dropped by the server")) {
    failure_ = serverName() + " refused this game: " + reason.substr(reason.find(':') + 2);
  } else if (!connected_) {
    failure_ = "no room server answered at " + (server_.empty() ? std::string("its address") : server_) + " (" + reason + ")";
  } else {
    failure_ = "the connection to " + serverName() + " was lost before the match began (" + reason + ")";
  }
}

}  // namespace app
