// net_probe: one peer of the process test. Connects to torvane-server, makes
// or joins a named room, and once another peer is there writes a property and
// sends a call to all via the server; it leaves when it has seen the other's
// property and call, and says so on stdout. Exit 0 on success, 1 on timeout
// or a lost connection.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/log.h"
#include "net/enet_client.h"
#include "net/room_client.h"

namespace {

// Plays one peer of a two-peer greeting, driven by client events and by a clock that main passes
// to tick. Connecting leads to enter, which makes or joins the room; a refused join is tried again
// from tick. Once two peers are present, greet sends a property and a call, and the handlers for
// the other peer's pair set flags that check reads. When both flags are set it disconnects and
// sets done, while fail sets failed; main polls the two to choose the exit code. The handlers
// capture this, so a probe must stay where it was built.
class Probe {
 public:
  Probe(net::RoomClient& client, std::string room, bool creates)
      : client_(client), room_(std::move(room)), creates_(creates) {
    net::RoomEvents& e = client.events();
    subs_.push_back(e.connected.subscribe([this] { enter(); }));
    // The room may not exist yet when a joiner asks, so a refusal only sets a new try 0.1 s after
    // the last tick: refused at 2.0, it asks again from 2.1. A refused create is final.
    subs_.push_back(e.joinRoomFailed.subscribe([this](net::Refusal, const std::string&) { retryAt_ = now_ + 0.1; }));
    subs_.push_back(
        e.createRoomFailed.subscribe([this](net::Refusal r, const std::string&) { fail(net::refusalName(r)); }));
    subs_.push_back(e.roomJoined.subscribe([this] { onRoomJoined(); }));
    subs_.push_back(e.peerEntered.subscribe([this](net::PeerNumber) { greet(); }));
    subs_.push_back(e.roomPropertiesChanged.subscribe(
        [this](const net::Properties& changes, net::PeerNumber sender) { onRoomPropertiesChanged(changes, sender); }));
    subs_.push_back(e.call.subscribe([this](const net::IncomingCall& call) { onCall(call); }));
    // Losing the connection is a failure only before done; afterwards it is the probe's own
    // leaving.
    subs_.push_back(e.disconnected.subscribe([this](const std::string& reason) {
      if (!done) fail(reason);
    }));
  }

  bool done = false;
  bool failed = false;

  void tick(double now) {
    now_ = now;
    // Zero means no try is waiting. It is cleared before enter so that one refusal leads to one
    // new attempt, not one on each tick.
    if (retryAt_ > 0 && now_ >= retryAt_) {
      retryAt_ = 0;
      enter();
    }
  }

 private:
  void onRoomJoined() {
    std::printf("joined %s as peer %d\n", client_.roomName().c_str(), client_.localPeer());
    // The joiner finds the other peer already there and greets at once; the creator is alone here
    // and greets on peerEntered instead.
    if (client_.peerCount() > 1) greet();
  }
  void onRoomPropertiesChanged(const net::Properties& changes, net::PeerNumber sender) {
    // Each peer greets under a key of its own: two writers of one key in one
    // moment would each keep their own value until the server's order shows.
    const std::string key = "greeting" + std::to_string(sender);
    if (sender != client_.localPeer() && changes.count(key)) {
      std::printf("saw property greeting=%d from peer %d\n", changes.at(key).toInt(), sender);
      sawProperty_ = true;
    }
    check();
  }
  void onCall(const net::IncomingCall& call) {
    // The call goes to all, the caller included, so the probe's own Hello must not count as the
    // other's.
    if (call.method == "Hello" && call.sender != client_.localPeer()) {
      // A missing or non-text argument prints as "?" and the call still counts.
      const std::string* from = call.args.empty() ? nullptr : call.args[0].get<std::string>();
      std::printf("saw call Hello from peer %d (%s)\n", call.sender, from ? from->c_str() : "?");
      sawCall_ = true;
    }
    check();
  }

  void enter() {
    if (!creates_) {
      client_.joinRoom(room_);
      return;
    }
    net::RoomOptions options;
    options.maxPeers = 12;
    client_.createRoom(room_, options);
  }
  void greet() {
    // Both roomJoined and peerEntered lead here, and the greeting must go out once.
    if (greeted_) return;
    greeted_ = true;
    client_.setRoomProperties(
        {{"greeting" + std::to_string(client_.localPeer()), net::Value::i32(client_.localPeer() * 100)}});
    client_.call(999, "Hello", net::CallTarget::AllViaServer, {net::Value::text(client_.nickname())});
  }
  void check() {
    // The property and the call may arrive in either order, so both handlers end here and the
    // later one triggers the leaving.
    if (sawProperty_ && sawCall_ && !done) {
      // Set before disconnect, because the disconnected handler reads it to tell leaving from a
      // lost connection.
      done = true;
      std::printf("leaving\n");
      client_.disconnect();
    }
  }
  void fail(const std::string& why) {
    std::printf("failed: %s\n", why.c_str());
    // Only records the failure; the loop in main sees it and ends the process.
    failed = true;
  }

  net::RoomClient& client_;
  std::string room_;
  bool creates_;
  bool greeted_ = false, sawProperty_ = false, sawCall_ = false;
  double now_ = 0.0, retryAt_ = 0.0;
  std::vector<engine::Subscription> subs_;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"net_probe: one peer that greets another through torvane-server"};
  std::string host = "127.0.0.1", room = "probe-room", name = "probe";
  uint16_t port = 27015;
  bool creates = false;
  double timeout = 10.0;
  app.add_option("--host", host);
  app.add_option("--port", port);
  app.add_option("--room", room);
  app.add_option("--name", name);
  app.add_flag("--create", creates, "Make the room instead of joining it");
  app.add_option("--timeout", timeout, "Seconds before giving up");
  CLI11_PARSE(app, argc, argv);
  // Output to a pipe is fully buffered by default; line buffering lets a parent process read each
  // line as it is printed.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  engine::Log log;
  log.echoTo(stdout, "[" + name + "] ");
  net::RoomClient client(&log);
  // Built before connect, so its handlers are in place for the first event.
  Probe probe(client, room, creates);
  client.setNickname(name);
  client.connect(std::make_unique<net::EnetClientTransport>(host, port));

  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Comes before update so that handlers run from there find the current time in now_.
    probe.tick(now);
    client.update(now);
    // Being done is not enough: the loop keeps updating until the client is disconnected, so that
    // the leaving can go through.
    if (probe.done && !client.isConnected()) return 0;
    if (probe.failed) return 1;
    if (now > timeout) {
      std::printf("failed: timed out\n");
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
