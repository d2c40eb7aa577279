#pragma once
// One client thread of torvane-load: its share of the rooms, every peer of
// them a connection of one ENet host, speaking the real protocol. Each peer
// connects to the front port, follows a move to the shard that serves its
// room, makes or joins the room, sets its unit up as the game does, then
// streams its unit 10 times a second and sends 3 calls a second to all via
// the server. What arrives is counted against what should have.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "load/latency_histogram.h"
#include "load/load_options.h"
#include "net/protocol.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetEvent ENetEvent;

namespace load {

// Phases the main thread moves the workers through.
enum class Phase : int { Setup, Traffic, Drain, Done };

// Times on the run's clock (seconds since the run began), set by the main
// thread before it moves the workers into Traffic.
struct RunClock {
  std::atomic<int> phase{static_cast<int>(Phase::Setup)};
  std::atomic<double> measureStart{1e300}, measureEnd{1e300};
};

// What one worker counted inside the measured window.
struct WorkerCounts {
  uint64_t streamsSent = 0, callsSent = 0;
  uint64_t streamsExpected = 0, callsExpected = 0;  // one per receiver
  uint64_t streamsReceived = 0, callsReceived = 0;
  uint64_t streamBytes = 0;                         // encoded events, as delivered
  uint64_t wireBytesReceived = 0, datagramsReceived = 0;
  uint64_t unplannedDisconnects = 0;  // over the whole run
  LatencyHistogram latency;
};

class LoadWorker {
 public:
  LoadWorker(const LoadOptions& options, int firstRoom, int roomCount, const RunClock& clock, double startTime);
  ~LoadWorker();
  LoadWorker(const LoadWorker&) = delete;
  LoadWorker& operator=(const LoadWorker&) = delete;

  // The thread body: runs until the phase is Done.
  void run();
  bool ready() const { return readyRooms_.load() == static_cast<int>(rooms_.size()); }
  bool failed() const { return failed_.load(); }
  const std::string& failure() const { return failure_; }
  const WorkerCounts& counts() const { return counts_; }
  uint64_t disconnectsSoFar() const { return disconnects_.load(); }
  int peerCount() const { return static_cast<int>(peers_.size()); }

 private:
  struct SimPeer;
  struct SimRoom {
    std::string name;
    int joined = 0;
    bool created = false;
    bool ready = false;
  };

  double now() const;
  void connect(SimPeer& p, const std::string& host, uint16_t port);
  void send(SimPeer& p, const net::Operation& op, bool reliable = true);
  void ask(SimPeer& p);
  void service(uint32_t timeoutMs);
  void handle(const ENetEvent& e);
  void onEvent(SimPeer& p, const net::Event& ev, size_t bytes);
  void onJoined(SimPeer& p, const net::ev::Joined& e);
  void sendTraffic(double t);
  void takeWireCounts();
  void fail(std::string why);

  const LoadOptions& options_;
  const RunClock& clock_;
  double startTime_;
  ENetHost* host_ = nullptr;
  std::vector<SimRoom> rooms_;
  std::vector<SimPeer*> peers_;
  std::atomic<int> readyRooms_{0};
  std::atomic<bool> failed_{false};
  std::atomic<uint64_t> disconnects_{0};
  std::string failure_;
  WorkerCounts counts_;
};

}  // namespace load
