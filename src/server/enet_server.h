#pragma once
// Serves a PacketServer on a UDP port through ENet: one ENet channel per
// reliable ordering domain (0 the room domain, 2.. the others; net::channelId),
// channel 1 unreliable and sequenced. Fences between domains go to the client
// as small packets of their own (net/fence_packet.h), and ENet's
// retransmission waits are bounded after every service
// (net::boundRetransmissionWaits).
//
// Besides moving bytes it tells the core what only the transport can see:
// each connection's address, how much a peer has left unacknowledged, and a
// message that announces itself as over the size cap.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "net/transport.h"
#include "server/send_window.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetEvent ENetEvent;

namespace server {

class EnetServer {
 public:
  // Replies to a peer go out together once per tick: fewer datagrams, at most
  // one tick of added delay.
  static constexpr uint32_t kDefaultTickMs = 4;
  // What a shard relays to one peer is gathered for up to this long and sent
  // as one packet per channel (server/send_window.h): one game frame.
  static constexpr uint32_t kDefaultSendWindowMs = 16;
  // What the server may send in one message: a room snapshot is the largest,
  // and a client takes in up to this much.
  static constexpr size_t kMaxOutgoingBytes = 1024 * 1024;
  static constexpr int kSocketBufferBytes = 4 * 1024 * 1024;

  EnetServer(net::PacketServer& core, engine::Log& log);
  ~EnetServer();
  EnetServer(const EnetServer&) = delete;
  EnetServer& operator=(const EnetServer&) = delete;

  // Binds `host` ("0.0.0.0" for every interface) and `port` (0: any free
  // port). Messages in over `maxIncomingBytes` drop their sender.
  bool start(const std::string& host, uint16_t port, size_t maxConnections, size_t maxIncomingBytes,
             size_t maxConnectionsPerAddress = 4095);
  // The port actually bound.
  uint16_t port() const { return port_; }
  // A peer's backlog is reported to the core up to just past this many
  // bytes, the most the core cares to know.
  void setSendQueueCap(size_t bytes) { sendQueueCap_ = bytes; }
  // 0 sends every message as soon as the core hands it over.
  void setSendWindowMs(uint32_t ms) { window_ = SendWindow(ms); }
  // One server tick: for `tickMs` takes in traffic and hands it to the core,
  // then sends everything the core answered at once, so that what goes to a
  // peer in one tick travels in as few datagrams as possible. With `tickMs`
  // 0 it waits on the socket (at most 1 ms) instead, and sends as soon as
  // what arrived is handled. Returns the time spent working, not waiting.
  std::chrono::steady_clock::duration serviceTick(uint32_t tickMs);
  // Seconds since start(): the core's clock.
  double now() const;
  // Sends what the core still has to say (its goodbyes), lets every connection
  // go and waits up to `timeoutMs` for them to hear it.
  void shutdown(uint32_t timeoutMs);
  size_t connectionCount() const { return peers_.size(); }

 private:
  static constexpr int kMaxEventsPerTick = 50000;  // a flood: answer what came so far
  static constexpr uint32_t kQueueReportMs = 100;   // how often each peer's backlog goes to the core
  static constexpr uint32_t kLeaveGraceMs = 1000;   // a dropped peer's time to take in its goodbye
  static constexpr std::chrono::milliseconds kMinPassTime{1};  // the most a pass takes in for, at the least

  static int interceptDatagram(ENetHost* host, ENetEvent* event);
  void handleEvent(const ENetEvent& e);
  void takeIn(ENetEvent& e, int got, std::chrono::steady_clock::duration longest);
  void reportOversized();
  void reportSendQueues();
  void flushOutgoing(bool everything = false);
  void relay(ENetPeer* peer, const net::Outgoing& o, std::vector<SendWindow::Packet>& due);
  void sendGathered(std::vector<SendWindow::Packet>& packets);
  // How long the next pass may wait for traffic, so that no window ends late.
  uint32_t waitMs(uint32_t longest);
  void letGo(ENetPeer* peer, bool discardQueued);
  void sendFence(ENetPeer* peer, const net::Outgoing& fence, std::vector<SendWindow::Packet>& due);
  void resetLingering(bool all);
  // Services until every leaving peer is gone or ENet's clock reaches `deadline`.
  void awaitLeavers(uint32_t deadline);

  net::PacketServer& core_;
  engine::Log& log_;
  ENetHost* host_ = nullptr;
  size_t maxIncomingBytes_ = 0;
  size_t sendQueueCap_ = SIZE_MAX;
  uint32_t startedAt_ = 0;  // ENet's millisecond clock at start()
  uint32_t nextQueueReport_ = 0;
  std::chrono::steady_clock::time_point tickStart_ = std::chrono::steady_clock::now();
  uint16_t port_ = 0;
  net::ConnectionId nextId_ = 1;
  std::unordered_map<net::ConnectionId, ENetPeer*> peers_;
  std::unordered_map<ENetPeer*, uint32_t> leaving_;  // dropped peers, and when they are reset if still there
  // Reliable packets handed to ENet for each peer, by domain: what a fence names.
  std::unordered_map<ENetPeer*, std::array<uint32_t, net::kDomainCount>> sentInDomain_;
  // Marks the core set (net::Outgoing): the counts as they were then.
  std::unordered_map<ENetPeer*, std::unordered_map<uint32_t, std::array<uint32_t, net::kDomainCount>>> marks_;
  std::vector<std::pair<ENetPeer*, size_t>> oversized_;  // seen by the intercept during this tick
  std::vector<net::Outgoing> outgoing_;
  SendWindow window_{kDefaultSendWindowMs};
  uint32_t tickMs_ = 0;  // of the pass being served
};

}  // namespace server
