#pragma once
// An in-process network: one PacketServer and any number of client ends in
// one process, stepped by hand. Tests and multi-peer runs use it to get the
// same traffic as over UDP, in a fixed order, frame by frame.
//
// A packet sent during a frame is delivered by a later step(), after at least
// `delayFrames` steps and the latency of its direction. A network can be made
// to behave like a phone's: each direction of each connection has its own
// latency, jitter and loss, drawn from one seeded source, so the same seed
// gives the same run. What each channel promises still holds:
//  - reliable packets (and connect / disconnect) are never lost and keep
//    their order; a lost send is sent again after a retransmission timeout,
//    and what was sent after it waits for it, as on a real ordered channel;
//  - unreliable packets may be lost, and one that arrives after a newer one
//    of its direction is dropped (sequenced), never delivered out of order.

#include <cstdint>
#include <memory>

#include "net/transport.h"

namespace net {

// What one direction of a link does to the packets that cross it.
struct LinkConditions {
  double latency = 0.0;  // seconds added to every packet
  double jitter = 0.0;   // up to this many seconds more, drawn per packet
  double loss = 0.0;     // chance that one send of a packet is lost, 0..1

  bool operator==(const LinkConditions&) const = default;
};

// Both directions of a connection: up is client to server, down the way back.
struct LinkPair {
  LinkConditions up, down;
  static LinkPair both(const LinkConditions& c) { return {c, c}; }
  bool operator==(const LinkPair&) const = default;
};

struct LoopbackOptions {
  int delayFrames = 0;
  LinkPair link;  // every connection's, unless set for one
  uint64_t seed = 1;
};

class LoopbackNetwork {
 public:
  // A lost reliable send goes again after about one round trip of its link,
  // never sooner than this; each further loss of the same packet doubles the
  // wait, up to kMaxBackoff times the first.
  static constexpr double kMinRetransmitSeconds = 0.03;
  static constexpr double kMaxBackoff = 4.0;

  explicit LoopbackNetwork(PacketServer& server, LoopbackOptions options = {});
  ~LoopbackNetwork();
  LoopbackNetwork(const LoopbackNetwork&) = delete;
  LoopbackNetwork& operator=(const LoopbackNetwork&) = delete;

  // A new client end; it connects when opened. The server sees it come from
  // `address`; by default every end is a machine of its own.
  std::unique_ptr<ClientTransport> makeClient(std::string address = {});

  // Advances the clock by `dt` seconds and one frame, then moves every packet
  // that is due: clients to server, the server's answers, server to clients.
  void step(double dt);

  double now() const;
  uint64_t frame() const;
  // Applies to packets sent from now on; ones in flight keep their times.
  void setOptions(const LoopbackOptions& options);
  // One connection's own conditions, in place of the network's.
  void setLink(ConnectionId conn, const LinkPair& link);
  // Cuts a connection as a broken cable would: each side hears of it after the delay.
  void cut(ConnectionId conn);
  // Client connection ids, in the order the ends were made; ids start at 1.
  ConnectionId lastConnectionId() const;

  struct Hub;

 private:
  std::shared_ptr<Hub> hub_;
};

}  // namespace net
