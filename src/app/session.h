#pragma once
// The peers of one run: a world per peer, each with its own stored
// preferences and autopilot, and (for several peers in one process) an
// in-process room server over the loopback transport. The headless program
// and the match tests drive the same sessions.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/autopilot.h"
#include "engine/trace.h"
#include "app/hosted_server.h"
#include "app/match_outcome.h"
#include "app/position_trace.h"
#include "engine/world.h"
#include "net/loopback.h"
#include "net/server/server_core.h"

namespace app {

struct SessionOptions {
  int peers = 1;
  uint64_t seed = 1;
  // A new player's name drawn from the seed, so that one seed is one run to
  // the byte; a window run draws it from the system's entropy instead.
  bool namesFromSeed = true;
  bool unlockAll = false;
  bool keepUnlocks = false;  // what unlockAll unlocks is stored for later runs too
  // When a peer goes online to the default address and nothing serves its
  // port, this process serves it (see hosted_server.h); the remote
  // configuration's port likewise, from the start.
  bool hostWhenAbsent = false;
  std::string server;      // HOST:PORT of a real server; empty: offline or in-process
  std::string prefsFile;   // empty: in memory only
  std::shared_ptr<std::FILE> trace;
  std::FILE* log = nullptr;  // where every peer's log is echoed, if anywhere
  bool joinInTurn = true;    // a peer presses Play once the one before it is seated
  net::LoopbackOptions loopback;
  MenuPlan menu;             // what every peer's pilot does on the menu first
  // One peer, no pilot: it starts an offline match at once and takes no seat,
  // so all twelve seats are bots.
  bool watchOnly = false;
  // Of several peers, the first seats nobody for itself and goes online at
  // once to make the room and be its master, as the room server's host does.
  bool firstPeerHosts = false;
  engine::Trace::Listener traceListener;  // hears the first peer's trace from its first event
};

class Session {
 public:
  explicit Session(SessionOptions options);
  ~Session();

  // False when the options could not be applied (a bad --server); see the log.
  bool ready() const { return ready_; }
  size_t peerCount() const { return peers_.size(); }
  engine::World& peer(size_t index) { return *peers_.at(index).world; }
  bool alive(size_t index) const { return index < peers_.size() && peers_[index].world != nullptr; }
  Autopilot* pilot(size_t index) { return peers_.at(index).pilot.get(); }
  const MatchOutcome& outcome(size_t index) const { return *peers_.at(index).outcome; }
  server::ServerCore* server() { return core_.get(); }
  net::LoopbackNetwork* loopback() { return loopback_.get(); }

  // One frame: the loopback network, then every live peer in order. The
  // window steps by real time; headless runs and tests by the fixed frame.
  void step(double frame = engine::Time::kFixedFrame);
  // Steps only the loopback network and the peers named, for races.
  void stepOnly(const std::vector<size_t>& peers, double frame = engine::Time::kFixedFrame);
  void run(double seconds);
  // The peer's program ends: its world goes, its connection with it.
  void removePeer(size_t index);
  // Whether the peer's own unit is in the match and built.
  bool seated(size_t index);
  bool hosting(size_t index);
  // Saves every live peer's preferences.
  void saveAll();
  // The first reason a peer's pilot cannot carry out the menu plan; "" if none.
  std::string refusal() const;
  // Every pilot goes back to the menu and banks; finished() tells when all are done.
  void finishByBanking();
  bool finished() const;

 private:
  struct Peer;
  void noteOffline(Peer& peer);

  struct Peer {
    std::unique_ptr<engine::World> world;
    engine::Ref<Autopilot> pilot;
    std::unique_ptr<MatchOutcome> outcome;
    PositionTrace positions;
    bool notedOffline = false;  // told why a run with a server, or of several peers, plays offline
    engine::Subscription created, joined, left, lost;
  };
  void makePeer(size_t index);
  void watch(engine::World& world);
  std::unique_ptr<net::ClientTransport> connectOverTheNetwork(const std::string& host, uint16_t port);

  SessionOptions options_;
  engine::Log serverLog_;
  std::unique_ptr<server::ServerCore> core_;
  std::unique_ptr<net::LoopbackNetwork> loopback_;
  std::unique_ptr<HostedServer> hosted_;  // made at start when hosting, else when a peer first goes online to the default address
  std::vector<Peer> peers_;
  bool ready_ = true;
  bool notedSeparateMatches_ = false;
};

}  // namespace app
