#pragma once
// An in-process network: one PacketServer and any number of client ends in
// one process, stepped by hand. Tests and multi-peer runs use it to get the
// same traffic as over UDP, in a fixed order, frame by frame.
//
// A packet sent during a frame is delivered by a later step(): after at least
// `delayFrames` steps and `delaySeconds` of loopback time. Delivery keeps the
// order of each direction of each connection. Channel 1 packets may be lost on
// purpose (`unreliableLoss`, seeded), never reordered.

#include <cstdint>
#include <memory>

#include "net/transport.h"

namespace net {

struct LoopbackOptions {
  int delayFrames = 0;
  double delaySeconds = 0.0;
  double unreliableLoss = 0.0;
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
  void setOptions(const LoopbackOptions& options);
  // Cuts a connection as a broken cable would: each side hears of it after the delay.
  void cut(ConnectionId conn);
  // Client connection ids, in the order the ends were made; ids start at 1.
  ConnectionId lastConnectionId() const;

  struct Hub;

 private:
  std::shared_ptr<Hub> hub_;
};

}  // namespace net
