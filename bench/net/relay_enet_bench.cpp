// The room server over real ENet sockets on 127.0.0.1: the server core and its
// ENet host on a thread of their own, and every peer of every room as one
// connection of a single client host on the bench's main thread. Latency is
// from a peer's send to another peer's receipt, through the server; the
// server's CPU is its thread's own.
//
// One ENet host serves at most 4095 connections, so a room server process
// holds at most 341 full rooms; the 500-room case runs on the core benchmark.
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>

#include "engine/log.h"
#include "net/enet_support.h"
#include "server/enet_server.h"
#include "net/server/server_core.h"
#include "traffic.h"

namespace bench_net {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr int kClientThreads = 4;

// The clock covers the calling thread alone, so the server's figure has to be read on the server
// thread itself; run does that, not endMeasure.
double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The server on its own thread; measures its CPU between begin and end.
class ServerThread {
 public:
  // Returns once run has published a port or a failure, so callers can use port() and failed() at
  // once. The thread starts in the body, after every member it touches is initialised.
  ServerThread(size_t connections, uint32_t tickMs) : tickMs_(tickMs) {
    thread_ = std::thread([this, connections] { run(connections); });
    while (port_.load() == 0 && !failed_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // run sees stop_ only between two service ticks, so the join can last about one tick. It has to
  // finish before the members that run uses go away.
  ~ServerThread() {
    stop_ = true;
    thread_.join();
  }
  uint16_t port() const { return port_.load(); }
  bool failed() const { return failed_.load(); }
  void beginMeasure() { measure_ = 1; }
  // CPU seconds the server thread spent while measuring.
  double endMeasure() {
    // Asks run for the result and waits for its answer. It needs a server that started: a run that
    // returned early would never store the 3.
    measure_ = 2;
    while (measure_.load() != 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return cpu_;
  }

 private:
  // The log, core and ENet host live on this thread's stack, so they are made, used and destroyed
  // by the same thread.
  void run(size_t connections) {
    engine::Log log;
    log.setCapacity(64);
    server::Limits limits;
    limits.maxConnectionsPerAddress = connections;  // every peer of the bench is on this one machine
    server::ServerCore core(log, limits);
    server::EnetServer enet(core, log);
    // Port 0 leaves the choice to the system, which is why the port is read back afterwards.
    if (!enet.start("127.0.0.1", 0, connections + 16, limits.maxPacketBytes, limits.maxConnectionsPerAddress)) {
      failed_ = true;
      return;
    }
    port_ = enet.port();
    double cpuStart = 0.0;
    while (!stop_) {
      enet.serviceTick(tickMs_);
      // 0.0 stands for "not started": the baseline is taken once, after the first tick that sees
      // measure_ at 1. It is not reset, so one ServerThread measures one interval.
      if (measure_ == 1 && cpuStart == 0.0) cpuStart = threadCpuSeconds();
      if (measure_ == 2) {
        // cpu_ is a plain double, so it must be written before the 3 that lets endMeasure read it.
        cpu_ = threadCpuSeconds() - cpuStart;
        measure_ = 3;
      }
    }
  }
  uint32_t tickMs_;
  std::thread thread_;
  std::atomic<uint16_t> port_{0};
  std::atomic<bool> failed_{false}, stop_{false};
  // 0 is idle, 1 measuring, 2 a result is asked for, 3 the result is in cpu_. The bench thread
  // sets 1 and 2, the server thread sets 3.
  std::atomic<int> measure_{0};
  double cpu_ = 0.0;
};

struct ClientPeer {
  ENetPeer* peer = nullptr;
  int room = 0;
  int number = 0;  // expected peer number: the order of joining
  bool welcomed = false, joined = false;
  double nextStream = 0.0, nextCall = 0.0;
};

// One ENet host with all its peers, driven by one thread at a time, since neither the host nor the
// counters have a lock. enterRooms has to succeed before traffic, and results are read once the
// driving thread is joined.
class ClientSide {
 public:
  // Rooms firstRoom .. firstRoom + rooms - 1, every one of their peers.
  ClientSide(uint16_t port, int firstRoom, int rooms) : start_(SteadyClock::now()) {
    const size_t count = static_cast<size_t>(rooms * kPeersPerRoom);
    host_ = enet_host_create(nullptr, count, net::kChannelCount, 0, 0);
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    // Sized once, before connecting: each ENet peer keeps a pointer to its element, which a later
    // resize would leave dangling.
    peers_.resize(count);
    for (size_t i = 0; i < count; ++i) {
      ClientPeer& p = peers_[i];
      // With firstRoom 3, i = 25 is in room 3 + 25 / 12 = 5 as number 25 % 12 + 1 = 2.
      p.room = firstRoom + static_cast<int>(i) / kPeersPerRoom;
      p.number = static_cast<int>(i) % kPeersPerRoom + 1;
      // This only starts the handshake; it completes while service runs, at first from enterRooms.
      p.peer = enet_host_connect(host_, &address, net::kChannelCount, 0);
      p.peer->data = &p;
    }
  }
  ~ClientSide() {
    if (host_) enet_host_destroy(host_);
  }

  // Seconds since this side was built. Sides have different zeros, but a room is never split
  // between sides, so a message's send and receive times come from the same clock.
  double now() const { return std::chrono::duration<double>(SteadyClock::now() - start_).count(); }
  bool ok() const { return host_ != nullptr; }

  bool waitUntil(const std::function<bool()>& done, double seconds) {
    const double deadline = now() + seconds;
    while (!done()) {
      if (now() > deadline) return false;
      service(1);
    }
    return true;
  }

  // Connect, greet, make the rooms, fill them, set up each peer's unit.
  bool enterRooms() {
    // Welcomed peers have gone through the whole greeting: handle sends Hello on connect and sets
    // the flag on the reply.
    if (!waitUntil([&] { return count(&ClientPeer::welcomed) == peers_.size(); }, 20)) return false;
    for (ClientPeer& p : peers_) {
      if (p.number == 1) send(p, net::op::CreateRoom{roomName(p), gameRoomOptions(), {}, {}});
    }
    // Joining waits until each room's first peer is in, so that the rooms exist: 120 peers need 10
    // joined here.
    if (!waitUntil([&] { return count(&ClientPeer::joined) == peers_.size() / kPeersPerRoom; }, 20)) return false;
    for (ClientPeer& p : peers_) {
      if (p.number != 1) send(p, net::op::JoinRoom{roomName(p), {}});
    }
    if (!waitUntil([&] { return count(&ClientPeer::joined) == peers_.size(); }, 20)) return false;
    for (ClientPeer& p : peers_) {
      for (const net::Operation& op : setupOperations(p.number)) send(p, op);
    }
    serviceFor(0.5);  // let the set-up reach everyone
    return true;
  }

  void serviceFor(double seconds) {
    const double deadline = now() + seconds;
    while (now() < deadline) service(1);
  }

  // Sends the match traffic for `seconds`; with `record`, keeps latencies.
  void traffic(double seconds, bool record) {
    recording_ = record;
    const double t0 = now();
    for (size_t i = 0; i < peers_.size(); ++i) {
      // Staggers the peers so they don't all send at once: i = 3 starts its streams 30 ms and its
      // calls about 83 ms after t0.
      peers_[i].nextStream = t0 + 0.1 * static_cast<double>(i % 10) / 10.0;
      peers_[i].nextCall = t0 + (1.0 / kCallsPerSecond) * static_cast<double>(i % 12) / 12.0;
    }
    while (now() < t0 + seconds) {
      const double t = now();
      for (ClientPeer& p : peers_) {
        if (p.nextStream <= t) {
          send(p, unitStream(p.number, t), net::Channel::Unreliable);
          // Advances from the planned time, not from t, so a late pass does not lower the rate; a
          // backlog is worked off one message per pass.
          p.nextStream += 1.0 / kStreamsPerSecond;
          ++sentStreams_;
        }
        if (p.nextCall <= t) {
          // Microseconds in an int32 last for about 2147 s of this side's clock, far beyond one
          // run.
          send(p, shotCall(p.number, static_cast<int32_t>(t * 1e6)));
          p.nextCall += 1.0 / kCallsPerSecond;
          ++sentCalls_;
        }
      }
      service(0);  // also sends what was queued
      // Receipts are noticed once per pass, so this pause is part of the resolution of the
      // measured latency.
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    recording_ = false;
  }

  std::vector<double> latencies;  // seconds
  uint64_t receivedStreams = 0, receivedCalls = 0;
  uint64_t sentStreams() const { return sentStreams_; }
  uint64_t sentCalls() const { return sentCalls_; }
  void resetCounts() {
    receivedStreams = receivedCalls = sentStreams_ = sentCalls_ = 0;
    latencies.clear();
  }

 private:
  static std::string roomName(const ClientPeer& p) { return "bench-" + std::to_string(p.room); }
  size_t count(bool ClientPeer::*flag) const {
    size_t n = 0;
    for (const ClientPeer& p : peers_) n += (p.*flag) ? 1 : 0;
    return n;
  }
  void send(ClientPeer& p, const net::Operation& op, net::Channel channel = net::Channel::Reliable) {
    const net::Bytes bytes = encoded(op);
    // Without the reliable flag ENet may drop a packet, so the share of streams delivered can fall
    // below 100 percent.
    const enet_uint32 flags = channel == net::Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
    enet_peer_send(p.peer, static_cast<enet_uint8>(channel), enet_packet_create(bytes.data(), bytes.size(), flags));
  }
  void service(uint32_t timeoutMs) {
    ENetEvent e;
    // Only the first call may wait for timeoutMs; the later ones poll, and the inner loop takes
    // events already queued without touching the socket.
    for (int got = enet_host_service(host_, &e, timeoutMs); got > 0; got = enet_host_service(host_, &e, 0)) {
      do {
        handle(e);
      } while (enet_host_check_events(host_, &e) > 0);
    }
  }
  void handle(const ENetEvent& e) {
    auto* p = static_cast<ClientPeer*>(e.peer->data);
    if (e.type == ENET_EVENT_TYPE_CONNECT) send(*p, net::op::Hello{net::kProtocolVersion, "bench"});
    if (e.type != ENET_EVENT_TYPE_RECEIVE) return;
    net::Event ev;
    // Decoding reads straight from the packet's memory, so the packet is destroyed only
    // afterwards, and also when decoding fails.
    const bool ok = net::decode({e.packet->data, e.packet->dataLength}, ev);
    enet_packet_destroy(e.packet);
    if (!ok) return;
    const double t = now();
    if (std::holds_alternative<net::ev::Welcome>(ev)) p->welcomed = true;
    else if (std::holds_alternative<net::ev::Joined>(ev)) p->joined = true;
    else if (auto* s = std::get_if<net::ev::Stream>(&ev)) {
      ++receivedStreams;
      if (recording_) latencies.push_back(t - s->time);
    } else if (auto* c = std::get_if<net::ev::Call>(&ev); c && c->method == "CmdShoot") {
      // Counting CmdShoot alone keeps the set-up's assembly calls out of the figures.
      ++receivedCalls;
      if (recording_) latencies.push_back(t - c->args.back().toInt() * 1e-6);
    }
  }

  SteadyClock::time_point start_;
  ENetHost* host_ = nullptr;
  std::vector<ClientPeer> peers_;
  bool recording_ = false;
  uint64_t sentStreams_ = 0, sentCalls_ = 0;
};

void BM_RelayEnet(benchmark::State& state) {
  const int rooms = static_cast<int>(state.range(0));
  const auto tickMs = static_cast<uint32_t>(state.range(1));
  const size_t connections = static_cast<size_t>(rooms * kPeersPerRoom);
  // 500 rooms need 6000 connections, so that case ends here with an error instead of a result.
  if (connections > ENET_PROTOCOL_MAXIMUM_PEER_ID) {
    state.SkipWithError("one ENet host serves at most 4095 connections");
    return;
  }
  net::startEnet();
  constexpr double kWarmup = 1.0, kMeasure = 3.0;
  for (auto _ : state) {
    // Declared before the client sides, so it is destroyed after them and the server still runs
    // while their hosts close.
    ServerThread server(connections, tickMs);
    if (server.failed()) {
      state.SkipWithError("server did not start");
      return;
    }
    // Several client threads, so that the peers' side does not hold the server back.
    const int threads = std::min(kClientThreads, rooms);
    std::vector<std::unique_ptr<ClientSide>> sides;
    for (int t = 0; t < threads; ++t) {
      // Integer division shares out all rooms without gaps: 10 rooms on 4 threads give 0-1, 2-4,
      // 5-6 and 7-9.
      const int first = rooms * t / threads, last = rooms * (t + 1) / threads;
      sides.push_back(std::make_unique<ClientSide>(server.port(), first, last - first));
    }
    // Joins every thread before returning, so phases don't overlap and this thread may then touch
    // the sides' plain fields.
    auto inParallel = [&](const std::function<void(ClientSide&)>& work) {
      std::vector<std::thread> running;
      for (auto& side : sides) running.emplace_back([&work, &side] { work(*side); });
      for (std::thread& t : running) t.join();
    };
    std::atomic<bool> entered{true};
    inParallel([&](ClientSide& c) {
      if (!c.ok() || !c.enterRooms()) entered = false;
    });
    if (!entered) {
      state.SkipWithError("peers did not get into their rooms");
      return;
    }
    inParallel([&](ClientSide& c) { c.traffic(kWarmup, false); });
    // Drops the warm-up's counts while no client thread is running.
    for (auto& side : sides) side->resetCounts();
    server.beginMeasure();
    inParallel([&](ClientSide& c) { c.traffic(kMeasure, true); });
    const double serverCpu = server.endMeasure();

    std::vector<double> lat;
    uint64_t sentStreams = 0, sentCalls = 0, receivedStreams = 0, receivedCalls = 0;
    for (auto& side : sides) {
      lat.insert(lat.end(), side->latencies.begin(), side->latencies.end());
      sentStreams += side->sentStreams();
      sentCalls += side->sentCalls();
      receivedStreams += side->receivedStreams;
      receivedCalls += side->receivedCalls;
    }
    // A stream goes to the 11 other peers, but a call to all via the server also comes back to its
    // sender, hence 12. For 10 rooms, 3600 streams sent in 3 s mean 39600 expected.
    const double expectedStreams = static_cast<double>(sentStreams) * (kPeersPerRoom - 1);
    const double expectedCalls = static_cast<double>(sentCalls) * kPeersPerRoom;
    state.counters["rooms"] = rooms;
    state.counters["server_tick_ms"] = tickMs;
    state.counters["relayed_per_s"] =
        static_cast<double>(receivedStreams + receivedCalls) / kMeasure;
    state.counters["streams_delivered_pct"] =
        expectedStreams > 0 ? 100.0 * static_cast<double>(receivedStreams) / expectedStreams : 0.0;
    state.counters["calls_delivered_pct"] =
        expectedCalls > 0 ? 100.0 * static_cast<double>(receivedCalls) / expectedCalls : 0.0;
    // percentile reorders lat in place, which is harmless here because only the values matter, not
    // their order.
    state.counters["latency_p50_ms"] = 1e3 * percentile(lat, 0.50);
    state.counters["latency_p99_ms"] = 1e3 * percentile(lat, 0.99);
    state.counters["server_cpu_pct"] = 100.0 * serverCpu / kMeasure;
    state.counters["server_cpu_us_per_room_s"] = 1e6 * serverCpu / kMeasure / rooms;
  }
}

// Rooms, and the server's tick in ms (torvane-server's default, and a coarser one).
BENCHMARK(BM_RelayEnet)
    ->ArgsProduct({{10, 100, 500}, {server::EnetServer::kDefaultTickMs, 10}})
    ->ArgNames({"rooms", "tick_ms"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_net
