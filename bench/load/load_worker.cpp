#include "load/load_worker.h"

#include <enet/enet.h>

#include <chrono>
#include <thread>

#include "net/batch_packet.h"
#include "net/enet_support.h"
#include "net/transport.h"
#include "net/traffic.h"

namespace load {

using bench_net::kCallsPerSecond;
using bench_net::kPeersPerRoom;
using bench_net::kStreamsPerSecond;

struct LoadWorker::SimPeer {
  ENetPeer* peer = nullptr;
  int room = 0;     // index into rooms_
  int seat = 0;     // 0 makes the room, the others join it
  int number = 0;   // the peer number the server gave
  bool connected = false, greeted = false, asked = false, inRoom = false;
  int moves = 0;
  double nextFrame = 0.0;  // 0 until traffic starts
  // Run-clock times of the next sends; 0 means the first has not been planned yet.
  double nextStream = 0.0, nextCall = 0.0;
};

namespace {

constexpr int kMaxMoves = 3;
constexpr int32_t kMatchScene = 1;
constexpr uint32_t kServiceWaitMs = 1;
constexpr double kFrameSeconds = 1.0 / 60.0;  // a game frame: a client sends what is due at the end of one
constexpr double kSetupSeconds = 60.0;  // to connect and fill every room
constexpr int kSocketBufferBytes = 4 * 1024 * 1024;

// As the server does: no thinning of unreliable packets on an uneven link.
// The setting travels to the server's end of the connection too.
void keepEveryUnreliablePacket(ENetPeer* peer) {
  // The last argument is the deceleration; at 0, ENet never lowers the share of unreliable packets
  // it lets through.
  enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
}

}  // namespace

// Options and clock are kept by reference and must outlive the worker.
LoadWorker::LoadWorker(const LoadOptions& options, int firstRoom, int roomCount, const RunClock& clock,
                       double startTime)
    : options_(options), clock_(clock), startTime_(startTime) {
  net::startEnet();
  // 100 rooms of 12 make 1200 peers, for which the host gets 2416 slots.
  const size_t peers = static_cast<size_t>(roomCount * kPeersPerRoom);
  // Room for the connections left behind by moves until ENet lets go of them.
  host_ = enet_host_create(nullptr, std::min<size_t>(peers * 2 + 16, ENET_PROTOCOL_MAXIMUM_PEER_ID), net::kChannelCount,
                           0, 0);
  // The worker is left without rooms, so ready() is true at once; a caller has to check failed()
  // too.
  if (!host_) {
    fail("cannot open a socket");
    return;
  }
  host_->maximumPacketSize = 1024 * 1024;
  // Room for a burst while this thread is off the core, as on the server.
  enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, kSocketBufferBytes);
  enet_socket_set_option(host_->socket, ENET_SOCKOPT_SNDBUF, kSocketBufferBytes);
  // The start time's microseconds set this run's room names apart from those of other runs, while
  // the room number keeps them distinct between workers.
  const std::string prefix = "load-" + std::to_string(static_cast<long long>(startTime * 1e6) % 1000000) + "-";
  for (int r = 0; r < roomCount; ++r) rooms_.push_back({prefix + std::to_string(firstRoom + r), 0, false, false});
  for (size_t i = 0; i < peers; ++i) {
    auto* p = new SimPeer;
    p->room = static_cast<int>(i) / kPeersPerRoom;
    p->seat = static_cast<int>(i) % kPeersPerRoom;
    peers_.push_back(p);
  }
}

LoadWorker::~LoadWorker() {
  for (SimPeer* p : peers_) delete p;
  if (host_) enet_host_destroy(host_);
}

double LoadWorker::now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() - startTime_;
}

void LoadWorker::fail(std::string why) {
  if (failed_) return;
  // Only the first reason is kept. The text is written before the flag, so a thread that sees
  // failed() can read failure().
  failure_ = std::move(why);
  failed_ = true;
}

void LoadWorker::connect(SimPeer& p, const std::string& host, uint16_t port) {
  ENetAddress address{};
  if (enet_address_set_host(&address, host.c_str()) != 0) return fail("unknown host " + host);
  address.port = port;
  p.peer = enet_host_connect(host_, &address, net::kChannelCount, 0);
  if (!p.peer) return fail("no free connection slot");
  p.peer->data = &p;
  // Each new connection has to greet and ask again, so after a move the peer repeats both steps.
  p.connected = p.greeted = p.asked = false;
}

void LoadWorker::send(SimPeer& p, const net::Operation& op, bool reliable) {
  net::Bytes bytes;
  if (!p.peer || !net::encode(op, bytes)) return;
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  // Reliable messages use channel 0 and the others channel 1. ENet owns the packet only when the
  // send succeeds, so on failure it is freed here.
  if (enet_peer_send(p.peer, reliable ? 0 : 1, packet) != 0) enet_packet_destroy(packet);
}

// The room's maker creates it; the others join once it exists.
void LoadWorker::ask(SimPeer& p) {
  SimRoom& room = rooms_[static_cast<size_t>(p.room)];
  // Called on the peer's welcome and again when its room is created, so either may come first. The
  // asked flag keeps it to one request per connection.
  if (!p.greeted || p.asked || p.inRoom) return;
  if (p.seat == 0) {
    send(p, net::op::CreateRoom{room.name, bench_net::gameRoomOptions(), {}, {}});
  } else if (room.created) {
    send(p, net::op::JoinRoom{room.name, {}});
  } else {
    return;
  }
  p.asked = true;
}

void LoadWorker::run() {
  if (failed_) return;
  for (SimPeer* p : peers_) connect(*p, options_.host, options_.port);
  double lastWireTake = now();
  while (clock_.phase.load() != static_cast<int>(Phase::Done)) {
    const double t = now();
    const auto phase = static_cast<Phase>(clock_.phase.load());
    // A failure does not leave the loop; the worker keeps servicing until the phase becomes Done.
    if (phase == Phase::Setup && !ready() && t > kSetupSeconds) fail("rooms not filled within a minute");
    if (phase == Phase::Traffic) sendTraffic(t);
    enet_host_flush(host_);
    service(kServiceWaitMs);
    if (t - lastWireTake >= 0.5) {
      takeWireCounts();
      lastWireTake = t;
    }
  }
  takeWireCounts();
  for (SimPeer* p : peers_) {
    // ENet raises no disconnect event for this call, so closing down adds nothing to the unplanned
    // disconnects.
    if (p->peer) enet_peer_disconnect_now(p->peer, 0);
  }
  enet_host_flush(host_);
}

void LoadWorker::service(uint32_t timeoutMs) {
  ENetEvent e;
  // Only the first call waits; the later ones pass 0 and just empty what has already arrived.
  for (int got = enet_host_service(host_, &e, timeoutMs); got > 0; got = enet_host_service(host_, &e, 0)) {
    do {
      handle(e);
    } while (enet_host_check_events(host_, &e) > 0);
  }
}

// ENet's own totals are 32 bits and restart from zero here, so that a long
// soak cannot wrap them; only the measured window is kept.
void LoadWorker::takeWireCounts() {
  const double t = now();
  // Totals are taken about every half second, so the margin lets in the take that covers the
  // window's last stretch: with an end at 30 s, one at 30.3 counts and one at 30.8 does not.
  if (t >= clock_.measureStart.load() && t < clock_.measureEnd.load() + 0.5) {
    counts_.wireBytesReceived += host_->totalReceivedData;
    counts_.datagramsReceived += host_->totalReceivedPackets;
  }
  host_->totalReceivedData = 0;
  host_->totalReceivedPackets = 0;
}

void LoadWorker::handle(const ENetEvent& e) {
  auto* p = e.peer ? static_cast<SimPeer*>(e.peer->data) : nullptr;
  if (e.type == ENET_EVENT_TYPE_RECEIVE) {
    const std::span<const uint8_t> bytes(e.packet->data, e.packet->dataLength);
    if (!net::isBatchPacket(bytes)) {
      net::Event ev;
      if (p && net::decode(bytes, ev)) onEvent(*p, ev, bytes.size());
    } else if (auto messages = net::splitBatch(bytes); p && messages) {
      // What a message costs inside the packet: its bytes and its length.
      for (std::span<const uint8_t> m : *messages) {
        net::Event ev;
        if (net::decode(m, ev)) onEvent(*p, ev, net::batchEntrySize(m.size()));
      }
    }
    enet_packet_destroy(e.packet);
    return;
  }
  if (!p) return;  // a connection left behind by a move
  if (e.type == ENET_EVENT_TYPE_CONNECT) {
    p->connected = true;
    keepEveryUnreliablePacket(e.peer);
    send(*p, net::op::Hello{net::kProtocolVersion, "load"});
  } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
    p->peer = nullptr;
    ++disconnects_;
    ++counts_.unplannedDisconnects;
    if (static_cast<Phase>(clock_.phase.load()) == Phase::Setup) fail("a peer lost its connection while setting up");
  }
}

void LoadWorker::onEvent(SimPeer& p, const net::Event& ev, size_t bytes) {
  const double t = now();
  const double start = clock_.measureStart.load(), end = clock_.measureEnd.load();
  if (auto* s = std::get_if<net::ev::Stream>(&ev)) {
    if (s->time < start || s->time >= end) return;
    ++counts_.streamsReceived;
    counts_.streamBytes += bytes;
    counts_.latency.add(t - s->time);
  } else if (auto* c = std::get_if<net::ev::Call>(&ev)) {
    if (c->method != "CmdShoot" || c->args.empty()) return;
    const double sentAt = c->args.back().toInt() * 1e-6;
    if (sentAt < start || sentAt >= end) return;
    ++counts_.callsReceived;
    counts_.latency.add(t - sentAt);
  } else if (std::holds_alternative<net::ev::Welcome>(ev)) {
    p.greeted = true;
    ask(p);
  } else if (auto* j = std::get_if<net::ev::Joined>(&ev)) {
    onJoined(p, *j);
  } else if (auto* m = std::get_if<net::ev::Moved>(&ev)) {
    if (++p.moves > kMaxMoves) return fail("moved on more than three times");
    p.peer->data = nullptr;
    enet_peer_disconnect_now(p.peer, 0);
    connect(p, m->host.empty() ? options_.host : m->host, m->port);
  } else if (auto* r = std::get_if<net::ev::Refused>(&ev)) {
    fail(std::string("server refused ") + net::operationName(r->operation) + ": " + net::refusalName(r->reason));
  } else if (auto* d = std::get_if<net::ev::Dropped>(&ev)) {
    fail(std::string("dropped by the server: ") + net::dropReasonName(d->reason) + " " + d->detail);
  }
}

void LoadWorker::onJoined(SimPeer& p, const net::ev::Joined& e) {
  SimRoom& room = rooms_[static_cast<size_t>(p.room)];
  p.inRoom = true;
  p.number = e.localPeer;
  for (const net::Operation& op : bench_net::setupOperations(p.number)) send(p, op);
  if (p.seat == 0) {
    // As the game's master does: a room without a scene would close after a while.
    send(p, net::op::LoadScene{kMatchScene});
    room.created = true;
    for (SimPeer* other : peers_) {
      if (other->room == p.room) ask(*other);
    }
  }
  if (++room.joined == kPeersPerRoom) {
    room.ready = true;
    ++readyRooms_;
  }
}

// Each peer on its own frame clock, its phase spread over a frame as real
// peers' are; at the end of each of its frames it sends what fell due during
// it (a state update 10 times a second, a shot 3 times), together, as the
// game does. The rhythms of the updates and shots are spread over the second.
void LoadWorker::sendTraffic(double t) {
  const double start = clock_.measureStart.load(), end = clock_.measureEnd.load();
  for (size_t i = 0; i < peers_.size(); ++i) {
    SimPeer& p = *peers_[i];
    if (!p.inRoom || !p.peer) continue;
    if (p.nextFrame == 0.0) {
      // Strides that spread the twelve peers of a room (neighbours in
      // peers_) over the whole frame and second: with phases one step apart,
      // a room's peers sent within two milliseconds of each other, and what
      // one peer received came in clumps no real room makes.
      p.nextFrame = t + static_cast<double>(i * 37 % 101) / 101.0 * kFrameSeconds;
      p.nextStream = t + static_cast<double>(i * 41 % 97) / 97.0 / kStreamsPerSecond;
      p.nextCall = t + static_cast<double>(i * 29 % 89) / 89.0 / kCallsPerSecond;
    }
    if (p.nextFrame > t) continue;
    p.nextFrame += kFrameSeconds;
    if (p.nextFrame < t) p.nextFrame = t + kFrameSeconds;  // fell behind: skip frames, never burst
    const bool counted = t >= start && t < end;
    if (t < end && p.nextStream <= t) {
      const net::op::Stream s = options_.fullState ? bench_net::fullUnitStream(p.number, t)
                                                   : bench_net::unitStream(p.number, t);
      send(p, s, false);
      p.nextStream += 1.0 / kStreamsPerSecond;
      if (p.nextStream < t) p.nextStream = t + 1.0 / kStreamsPerSecond;
      if (counted) ++counts_.streamsSent, counts_.streamsExpected += kPeersPerRoom - 1;
    }
    if (t < end && p.nextCall <= t) {
      send(p, bench_net::shotCall(p.number, static_cast<int32_t>(t * 1e6)));
      p.nextCall += 1.0 / kCallsPerSecond;
      if (p.nextCall < t) p.nextCall = t + 1.0 / kCallsPerSecond;
      if (counted) ++counts_.callsSent, counts_.callsExpected += kPeersPerRoom;
    }
  }
}

}  // namespace load
