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
//    their order within their ordering domain; a lost send is sent again
//    after a retransmission wait, and what was sent after it in the same
//    domain waits for it, as on an ENet channel; other domains do not wait.
//    The waits are ENet's (RetransmissionPolicy): the first is the sender's
//    round-trip estimate plus four variances, kept as ENet keeps it from
//    the acknowledgements, and it doubles with each further loss of the same
//    packet up to our cap. A disconnect comes after everything in every domain;
//  - fences (net::Outgoing) hold later packets of some domains, at the
//    receiving end, until earlier packets of others are delivered;
//  - unreliable packets may be lost, and one that arrives after a newer one
//    of its direction is dropped (sequenced), never delivered out of order.
// Acknowledgements are not lost here: a lost one costs ENet a needless send,
// not a later delivery.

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
  // Loses the next `sends` sends on `channel` (a reliable domain, or the
  // unreliable channel) of one direction of a connection, on top of its loss
  // rate: a test's way to lose a given packet. A reliable one is then sent
  // again after its waits, so `sends` losses in a row of one packet.
  void loseNext(ConnectionId conn, bool towardsServer, Channel channel, int sends = 1);
  // Client connection ids, in the order the ends were made; ids start at 1.
  ConnectionId lastConnectionId() const;

  struct Hub;

 private:
  std::shared_ptr<Hub> hub_;
};

}  // namespace net
