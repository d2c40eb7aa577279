/*
 * Turns the events of a room client into lines of text, in the order they are raised. Construction
 * subscribes one formatter to each event; when the event is raised, the formatter makes a line
 * from its arguments and the line is appended to a list. Taking lines moves a mark along that list
 * without erasing anything, so the whole history stays readable. Calls and streams are also stored
 * whole, since their lines leave out the arguments. Events raised before the recorder exists leave
 * no trace, so make it before the action under test.
 */
#pragma once
// Records what a room client reports, one short line per event, so a test
// reads like what the peer saw.

#include <string>
#include <vector>

#include "net/room_client.h"

namespace net::testing {

// Joins the keys with commas in the container's own order, so "a" and "b" give "a,b" and an empty
// map gives an empty string. Values are left out.
inline std::string keysOf(const Properties& props) {
  std::string keys;
  for (const auto& [key, value] : props) keys += (keys.empty() ? "" : ",") + key;
  return keys;
}

class Recorder {
 public:
  // Subscribes to every event of `client`; a test's own handlers, subscribed
  // later, run after the line is written.
  explicit Recorder(RoomClient& client) { follow(client.events()); }
  // The handlers hold this object's address, so it must stay where it was built. Deleting the
  // copies also leaves it without moves.
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Only append to this: taken_ counts into it, and erasing lines could leave the mark past the
  // end.
  std::vector<std::string> lines;
  // Kept for checks on arguments. take() does not touch these or the streams.
  std::vector<IncomingCall> calls;
  std::vector<ev::Stream> streams;

  // Lines since the last take.
  std::vector<std::string> take() {
    // With five lines and a mark of 3, this copies the last two and the mark becomes 5; a second
    // call at once gives an empty list.
    std::vector<std::string> out(lines.begin() + static_cast<std::ptrdiff_t>(taken_), lines.end());
    taken_ = lines.size();
    return out;
  }

 private:
  static std::string n(int64_t v) { return std::to_string(v); }
  void add(std::string line) { lines.push_back(std::move(line)); }
  // One line on every raise of `event`, made from its arguments.
  template <class... Args, class F>
  void on(engine::Event<Args...>& event, F line) {
    // The formatter is captured by value because the one passed in is gone when on() returns.
    subs_.push_back(event.subscribe([this, line](Args... args) { add(line(args...)); }));
  }
  void follow(RoomEvents& e) {
    on(e.connected, [] { return std::string("connected"); });
    on(e.lobbyJoined, [] { return std::string("lobby"); });
    // Builds a formatter for each failure event. It keeps only the pointer to `what`, which is
    // fine for string literals, as they last as long as the program.
    auto failed = [](const char* what) {
      return [what](Refusal r, const std::string&) { return std::string(what) + " failed: " + refusalName(r); };
    };
    on(e.joinRandomFailed, failed("join random"));
    on(e.createRoomFailed, failed("create"));
    on(e.joinRoomFailed, failed("join"));
    on(e.roomCreated, [] { return std::string("created"); });
    on(e.roomJoined, [] { return std::string("joined"); });
    on(e.roomLeft, [] { return std::string("left room"); });
    on(e.peerEntered, [](PeerNumber p) { return "entered " + n(p); });
    on(e.peerLeft, [](PeerNumber p) { return "left " + n(p); });
    on(e.masterChanged, [](PeerNumber m) { return "master " + n(m); });
    on(e.roomPropertiesChanged, [](const Properties& changes, PeerNumber sender) {
      return "room props from " + n(sender) + ": " + keysOf(changes);
    });
    on(e.peerPropertiesChanged, [](PeerNumber peer, const Properties& changes, PeerNumber sender) {
      return "props of " + n(peer) + " from " + n(sender) + ": " + keysOf(changes);
    });
    // Stores the call before its line is added, so the two lists never show a line without its
    // call.
    on(e.call, [this](const ev::Call& c) {
      calls.push_back(c);
      return "call " + c.method + " on " + n(c.viewId) + " from " + n(c.sender);
    });
    // Names only the first view of the object, and needs the list to hold at least one.
    on(e.instantiated, [](const ev::Instantiated& i) {
      return "instantiate " + i.templateName + " " + n(i.viewIds.front()) + " from " + n(i.sender);
    });
    on(e.destroyed, [](const ev::Destroyed& d) { return "destroy " + n(d.viewId) + " from " + n(d.sender); });
    on(e.ownershipChanged, [](int32_t viewId, PeerNumber previous, PeerNumber owner) {
      return "owner of " + n(viewId) + ": " + n(previous) + " -> " + n(owner);
    });
    on(e.stream, [this](const ev::Stream& s) {
      streams.push_back(s);
      return "stream " + n(s.viewId) + " from " + n(s.sender);
    });
    on(e.sceneLoaded, [](int32_t index) { return "scene " + n(index); });
    on(e.refused, [](size_t operation, Refusal r, const std::string&) {
      return std::string("refused ") + operationName(operation) + ": " + refusalName(r);
    });
    on(e.disconnected, [](const std::string& reason) { return "disconnected: " + reason; });
  }

  // Declared after the lists the handlers write to, so the subscriptions are destroyed before
  // those lists.
  std::vector<engine::Subscription> subs_;
  // How many lines have been taken; never more than lines.size().
  size_t taken_ = 0;
};

}  // namespace net::testing
