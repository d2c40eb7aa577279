#pragma once
// A lossy link of our own between real UDP programs on this machine: a proxy
// that listens on 127.0.0.1, forwards each client's datagrams to a server
// and the server's replies back, and on the way delays and drops them as a
// phone network would, per direction and seeded.
//
// - One upstream socket per client source address, so the server sees every
//   client as a peer of its own (as it would without the proxy).
// - Latency, jitter and loss per direction (up: client to server). Jitter is
//   drawn per datagram, up to the set value; a datagram is delivered at
//   max(the previous delivery of its client and direction, arrival +
//   latency + jitter), so jitter never reorders one client's datagrams. Real
//   networks reorder a little now and then; ENet copes with that, and a test
//   that wants to see ENet retransmit needs losses, not reordering.
// - Seeded: each client and direction draws from a stream of its own made
//   from the seed, the route, the client's number on its route (in order of
//   first arrival) and the direction; the same seed and the same datagrams
//   give the same drops and the same delays.
// - Everything stays on the machine: the proxy listens on 127.0.0.1 only,
//   its upstream sockets are bound to 127.0.0.1 and the server must be on a
//   loopback address (127.0.0.0/8); start() refuses anything else.
// - Several routes (listening port -> server port) for a server whose shards
//   move clients to port + i: see tests/netem/README.md.
//
// The proxy runs on a thread of its own: poll on every socket with the
// earliest due datagram as the time-out; no busy waiting. stop() (or the
// destructor) ends it; datagrams still waiting are dropped.

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace netem {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

// What one direction of the link does to each datagram.
struct LinkDirection {
  Micros latency{0};  // added to every datagram
  Micros jitter{0};   // up to this much more, drawn per datagram
  double loss = 0.0;  // chance that a datagram is dropped, 0..1

  bool operator==(const LinkDirection&) const = default;
};

// Both directions: up is client to server, down the way back.
struct Link {
  LinkDirection up, down;
  static Link both(const LinkDirection& d) { return {d, d}; }
  bool operator==(const Link&) const = default;
};

// One listening port on 127.0.0.1 and the server address behind it.
struct Route {
  uint16_t listenPort = 0;  // 0: any free port (see UdpProxy::port)
  std::string serverHost = "127.0.0.1";
  uint16_t serverPort = 0;
};

struct ProxyOptions {
  std::vector<Route> routes;
  Link link;
  uint64_t seed = 1;
  // A client that has sent and been sent nothing for this long loses its upstream socket.
  std::chrono::milliseconds idleTimeout{30000};
  // Clients at once over all routes; datagrams from further ones are dropped (counted as refused).
  size_t maxClients = 256;
  // Bytes waiting for their delivery time; a datagram beyond it is dropped (counted as overflowed).
  size_t maxQueuedBytes = size_t{32} << 20;
};

// What happened to the datagrams of one direction.
struct DirectionCounts {
  uint64_t received = 0;    // taken in from the sender
  uint64_t dropped = 0;     // lost on purpose: the loss draw
  uint64_t overflowed = 0;  // the queue was full
  uint64_t delivered = 0;   // handed to the receiver's socket
  uint64_t failed = 0;      // the receiver's socket refused it (nobody listening, say)
  uint64_t bytes = 0;       // of those delivered
};

struct ProxyCounts {
  DirectionCounts up, down;
  uint64_t clients = 0;  // ever seen
  uint64_t refused = 0;  // datagrams from clients over maxClients
};

// One client as the proxy sees it, for tests and the program's report.
struct ClientInfo {
  size_t route = 0;
  sockaddr_in client{};    // where its datagrams come from
  sockaddr_in upstream{};  // the local address of its upstream socket
  DirectionCounts up, down;
  bool open = true;  // false once idle and let go
};

class UdpProxy {
 public:
  explicit UdpProxy(ProxyOptions options);
  ~UdpProxy();
  UdpProxy(const UdpProxy&) = delete;
  UdpProxy& operator=(const UdpProxy&) = delete;

  // Binds every route and starts the thread; false, with `error` set, if an
  // option is out of range, a server address is not a loopback one or a
  // port cannot be bound. Call once.
  bool start(std::string& error);
  // Ends the thread and closes every socket. Safe to call more than once.
  void stop();

  // The port route i listens on (the one the kernel chose for 0), 0 before start.
  uint16_t port(size_t route = 0) const;
  // The local address of route i's listening socket, 0.0.0.0:0 before start.
  sockaddr_in listenAddress(size_t route = 0) const;
  ProxyCounts counts() const;
  // Every client seen, in order of first arrival, with what it sent and got.
  std::vector<ClientInfo> clients() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether `host` (a dotted IPv4 address or "localhost") names a loopback
// address; its address in `out` when it does.
bool loopbackAddress(const std::string& host, uint16_t port, sockaddr_in& out);

std::string describe(const sockaddr_in& address);
std::string describe(const LinkDirection& d);

}  // namespace netem
