/*
 * Relays UDP datagrams between local clients and a server, losing and delaying them by seeded
 * draws. The caller's thread checks the options and opens the listening sockets, then a single
 * thread does the rest: it reads datagrams, drops them or puts them in a heap by due time, and
 * sends what is due. Each client has an upstream socket of its own, so the server can tell clients
 * apart and its replies find their way back. Counts cross threads under a mutex; queue and client
 * sockets belong to the thread. Stopping wakes and joins it before the listening sockets close.
 */
#include "netem/udp_proxy/udp_proxy.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

namespace netem {

namespace {

constexpr Micros kMaxDelay = std::chrono::seconds(10);  // beyond this no phone network is still a network
// More than a UDP datagram can carry, so a read never cuts one short.
constexpr size_t kMaxDatagram = 65536;
constexpr int kSocketBufferBytes = 4 << 20;  // asked for; the kernel caps it at its rmem_max / wmem_max
constexpr size_t kReadsPerWake = 64;         // per socket, so that one busy sender starves nobody
// An idle client is therefore let go up to about a second after its timeout.
constexpr auto kSweepEvery = std::chrono::seconds(1);

// splitmix64: small, fast, and every seed gives a good stream.
struct Draws {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // In [0, 1): the top 53 bits as a fraction.
  double fraction() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

// One stream per route, client number on the route and direction.
Draws drawsFor(uint64_t seed, size_t route, size_t clientOnRoute, bool up) {
  // Separate streams mean that the traffic of one client does not shift the draws of another. The
  // same seed gives the same drops again as long as clients first appear in the same order.
  Draws mix{seed};
  uint64_t s = mix.next();
  s ^= Draws{static_cast<uint64_t>(route) * 0x100000001b3ULL + 1}.next();
  // Doubling leaves the low bit for the direction: client 0 uses 0 and 1, client 1 uses 2 and 3,
  // so no two share an input.
  s ^= Draws{static_cast<uint64_t>(clientOnRoute) * 2 + (up ? 1 : 0)}.next() * 3;
  return Draws{s};
}

bool sameAddress(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// Non-blocking, because the read loops go on until the socket has nothing left; a blocking read
// would hold up every other client.
int udpSocket() { return socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

// The results are not checked, since the proxy runs with whatever buffer sizes it gets.
void askForBuffers(int fd) {
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kSocketBufferBytes, sizeof kSocketBufferBytes);
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketBufferBytes, sizeof kSocketBufferBytes);
}

// After a bind to port 0 this is how the port chosen by the kernel is learned.
sockaddr_in localAddress(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return a;
}

bool bindLoopback(int fd, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

// The result is false in every case, so a caller can set the error and leave in one statement.
bool fail(std::string& error, std::string why) {
  error = std::move(why);
  return false;
}

// An empty result means the direction is acceptable.
std::string checkDirection(const char* name, const LinkDirection& d) {
  if (d.latency < Micros{0} || d.latency > kMaxDelay || d.jitter < Micros{0} || d.jitter > kMaxDelay)
    return std::string(name) + ": latency and jitter go from 0 to 10 s";
  // Written as a negated range so that NaN is refused too: each comparison with NaN is false.
  if (!(d.loss >= 0.0 && d.loss <= 1.0)) return std::string(name) + ": loss is a fraction from 0 to 1";
  return {};
}

// A datagram waiting for its delivery time.
struct Waiting {
  Clock::time_point due;
  uint64_t order = 0;  // ties keep their order of arrival
  size_t client = 0;
  bool up = true;
  std::vector<uint8_t> bytes;
};
// For a heap whose front is the earliest due.
struct DueLater {
  // The standard heap keeps its largest element in front, so "later" has to count as smaller. With
  // equal times the lower order comes out first.
  bool operator()(const Waiting& a, const Waiting& b) const {
    return a.due != b.due ? a.due > b.due : a.order > b.order;
  }
};

// What the thread keeps of one client.
struct ClientState {
  size_t route = 0;
  sockaddr_in address{};
  int fd = -1;  // its upstream socket; -1 once let go
  // The zero seeds are placeholders; clientFor sets both streams before the client is used.
  Draws upDraws{0}, downDraws{0};
  Clock::time_point upLast{}, downLast{};  // latest delivery time given, per direction
  Clock::time_point heard{};               // latest datagram either way
};

}  // namespace

struct UdpProxy::Impl {
  explicit Impl(ProxyOptions o) : options(std::move(o)), buffer(kMaxDatagram) {}

  ProxyOptions options;
  // listenFds, listenAddresses, servers and options.routes share one index, the route number.
  std::vector<int> listenFds;
  std::vector<sockaddr_in> listenAddresses, servers;
  int wakeFd = -1;
  std::thread thread;
  std::atomic<bool> stopping{false};
  bool started = false;

  // The thread's own.
  std::vector<ClientState> clients;  // by number, in order of first arrival
  // Holds only clients whose upstream socket is open. An address that returns after being let go
  // is not found here and becomes a new client with a new number.
  std::map<std::tuple<size_t, uint32_t, uint16_t>, size_t> byAddress;  // route, address, port -> client
  // Counts every client the route has ever had and does not go down, so a returning client gets
  // fresh draws and does not repeat its old ones.
  std::vector<size_t> clientsOnRoute;
  size_t openClients = 0;
  std::vector<Waiting> queue;  // a heap, DueLater
  // The sum of the sizes of all waiting datagrams: take adds to it, deliverDue subtracts, and
  // maxQueuedBytes limits it.
  size_t queuedBytes = 0;
  uint64_t arrivals = 0;
  std::vector<pollfd> fds;
  std::vector<long> fdOwner;  // -1 the wake-up, -2 - i listening socket i, else a client number
  // True from the start so that the first pass builds the list. Set it whenever a client socket is
  // opened or closed.
  bool fdsStale = true;
  // Shared by all reads, so its contents last only until the next one; take copies what it keeps.
  std::vector<uint8_t> buffer;

  // What the thread reports, under the mutex.
  mutable std::mutex mutex;
  ProxyCounts totals;
  // Indexed by client number like clients, so the two must grow together.
  std::vector<ClientInfo> report;

  bool open(std::string& error);
  void closeAll();
  void run();
  void rebuildFds();
  void readFromClients(size_t route);
  void readFromServer(size_t client);
  std::optional<size_t> clientFor(size_t route, const sockaddr_in& from);
  void take(size_t client, bool up, size_t n, Clock::time_point now);
  void deliverDue(Clock::time_point now);
  void sweepIdle(Clock::time_point now);
  // Applies one change to the total and to the client's own counts under a single lock. The change
  // runs twice, so it must touch nothing but its argument.
  template <class Change>
  void count(size_t client, bool up, Change change) {
    std::lock_guard lock(mutex);
    change(up ? totals.up : totals.down);
    change(up ? report[client].up : report[client].down);
  }
};

// All options are checked before the first socket is opened. On failure the sockets opened so far
// stay in listenFds, and start closes them through closeAll.
bool UdpProxy::Impl::open(std::string& error) {
  if (options.routes.empty()) return fail(error, "no route to serve");
  for (const auto& [name, d] : {std::pair{"up", options.link.up}, std::pair{"down", options.link.down}})
    if (std::string why = checkDirection(name, d); !why.empty()) return fail(error, why);
  for (const Route& r : options.routes) {
    sockaddr_in server{};
    if (!loopbackAddress(r.serverHost, r.serverPort, server) || r.serverPort == 0)
      return fail(error, "the server must be on a loopback address with a port, not " + r.serverHost + ":" +
                     std::to_string(r.serverPort));
    servers.push_back(server);
  }
  for (const Route& r : options.routes) {
    const int fd = udpSocket();
    if (fd < 0 || !bindLoopback(fd, r.listenPort)) {
      error = "cannot listen on 127.0.0.1:" + std::to_string(r.listenPort) + ": " + std::strerror(errno);
      // This socket is not in listenFds yet, so closeAll would not find it. The message is built
      // first, because close may change errno.
      if (fd >= 0) ::close(fd);
      return false;
    }
    askForBuffers(fd);
    listenFds.push_back(fd);
    listenAddresses.push_back(localAddress(fd));
  }
  // This has to wait until every socket is bound, since a port given as 0 is known only then. A
  // route to one of the proxy's own ports would send datagrams round in a circle.
  for (const sockaddr_in& server : servers)
    for (const sockaddr_in& mine : listenAddresses)
      if (sameAddress(server, mine))
        return fail(error, "a route would forward to the proxy itself: " + describe(server));
  wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd < 0) return fail(error, std::string("no eventfd: ") + std::strerror(errno));
  clientsOnRoute.assign(options.routes.size(), 0);
  return true;
}

// Clears what it closes, so a second call finds nothing to do. Client sockets are not touched
// here; run closes them as it ends.
void UdpProxy::Impl::closeAll() {
  for (int fd : listenFds) ::close(fd);
  listenFds.clear();
  if (wakeFd >= 0) ::close(wakeFd);
  wakeFd = -1;
}

// The two vectors are filled in step, so an index into one fits the other. Listening socket 0 is
// stored as -2 and socket 1 as -3, which keeps them apart from the wake-up and from client
// numbers.
void UdpProxy::Impl::rebuildFds() {
  fds.clear();
  fdOwner.clear();
  fds.push_back({wakeFd, POLLIN, 0});
  fdOwner.push_back(-1);
  for (size_t i = 0; i < listenFds.size(); ++i) {
    fds.push_back({listenFds[i], POLLIN, 0});
    fdOwner.push_back(-2 - static_cast<long>(i));
  }
  for (size_t c = 0; c < clients.size(); ++c) {
    if (clients[c].fd < 0) continue;
    fds.push_back({clients[c].fd, POLLIN, 0});
    fdOwner.push_back(static_cast<long>(c));
  }
  fdsStale = false;
}

void UdpProxy::Impl::run() {
  Clock::time_point nextSweep = Clock::now() + kSweepEvery;
  while (!stopping.load()) {
    if (fdsStale) rebuildFds();
    // Sleeps until the next sweep or the earliest due datagram, whichever is sooner; arriving
    // datagrams and the wake-up end the sleep early.
    const Clock::time_point wakeAt = queue.empty() ? nextSweep : std::min(nextSweep, queue.front().due);
    // A datagram may already be overdue, and ppoll refuses a negative timeout.
    const auto wait = std::max(Clock::duration::zero(), wakeAt - Clock::now());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    // 1.5 s becomes 1 second and 500000000 nanoseconds. The fine timeout keeps delays more exact
    // than the whole milliseconds of poll.
    timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    const int ready = ppoll(fds.data(), fds.size(), &timeout, nullptr);
    // An interrupted wait just goes on to the deliveries. Other errors end the loop and with it
    // the relaying.
    if (ready < 0 && errno != EINTR) break;
    // A client let in while reading joins the list on the next pass.
    for (size_t i = 0; ready > 0 && i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      if (fdOwner[i] == -1) {
        uint64_t drained;
        // Reading resets the event counter; left unread, it would make each following ppoll return
        // at once.
        [[maybe_unused]] const ssize_t n = ::read(wakeFd, &drained, sizeof drained);
      } else if (fdOwner[i] <= -2) {
        readFromClients(static_cast<size_t>(-2 - fdOwner[i]));
      } else {
        readFromServer(static_cast<size_t>(fdOwner[i]));
      }
    }
    // Taken after the reads, so that a datagram without delay goes out in the same pass that read
    // it.
    const Clock::time_point now = Clock::now();
    deliverDue(now);
    if (now >= nextSweep) {
      sweepIdle(now);
      nextSweep = now + kSweepEvery;
    }
  }
  // Datagrams still in the queue are not sent once the loop has ended.
  for (ClientState& c : clients)
    if (c.fd >= 0) ::close(c.fd), c.fd = -1;
}

// Gives the number of the client at this address and sets one up at its first datagram. The result
// is empty when the proxy is full or the upstream socket cannot be opened.
std::optional<size_t> UdpProxy::Impl::clientFor(size_t route, const sockaddr_in& from) {
  const auto key = std::make_tuple(route, from.sin_addr.s_addr, from.sin_port);
  if (auto it = byAddress.find(key); it != byAddress.end()) return it->second;
  // The limit holds back newcomers only, as known clients have returned above.
  if (openClients >= options.maxClients) return std::nullopt;
  const int fd = udpSocket();
  // Bound to 127.0.0.1 and connected: it sends only to the server and hears only from it.
  if (fd < 0 || !bindLoopback(fd, 0) ||
      connect(fd, reinterpret_cast<const sockaddr*>(&servers[route]), sizeof servers[route]) != 0) {
    if (fd >= 0) ::close(fd);
    return std::nullopt;
  }
  askForBuffers(fd);
  ClientState c;
  c.route = route;
  c.address = from;
  c.fd = fd;
  const size_t onRoute = clientsOnRoute[route]++;
  c.upDraws = drawsFor(options.seed, route, onRoute, true);
  c.downDraws = drawsFor(options.seed, route, onRoute, false);
  // Growing the vector may move its elements, so no reference into clients may be kept across a
  // call to clientFor. That is why numbers are passed around.
  clients.push_back(c);
  const size_t number = clients.size() - 1;
  byAddress[key] = number;
  ++openClients;
  fdsStale = true;
  std::lock_guard lock(mutex);
  ++totals.clients;
  ClientInfo info;
  info.route = route;
  info.client = from;
  info.upstream = localAddress(fd);
  report.push_back(info);
  return number;
}

void UdpProxy::Impl::readFromClients(size_t route) {
  // What is left after the last allowed read is not lost: ppoll reports the socket again on the
  // next pass.
  for (size_t reads = 0; reads < kReadsPerWake; ++reads) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n =
        recvfrom(listenFds[route], buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return;  // EAGAIN: all read
    const std::optional<size_t> client = clientFor(route, from);
    if (!client) {
      std::lock_guard lock(mutex);
      // There is no client to charge this to, so only the total counts it; the datagram itself is
      // discarded.
      ++totals.refused;
      continue;
    }
    take(*client, true, static_cast<size_t>(n), Clock::now());
  }
}

void UdpProxy::Impl::readFromServer(size_t client) {
  for (size_t reads = 0; reads < kReadsPerWake; ++reads) {
    const int fd = clients[client].fd;
    if (fd < 0) return;
    const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
    // Zero is a valid length here: an empty datagram, not the end of a stream. It is passed on
    // like the others.
    if (n >= 0) {
      take(client, false, static_cast<size_t>(n), Clock::now());
      continue;
    }
    // An earlier send found nobody listening (the kernel's port-unreachable): the socket goes on.
    if (errno == ECONNREFUSED) continue;
    return;
  }
}

// Every datagram makes both draws, lost or not, so that a drop depends only
// on the datagram's place in its stream.
void UdpProxy::Impl::take(size_t number, bool up, size_t n, Clock::time_point now) {
  ClientState& c = clients[number];
  c.heard = now;
  Draws& draws = up ? c.upDraws : c.downDraws;
  const LinkDirection& d = up ? options.link.up : options.link.down;
  // Keep the order, loss before jitter: swapping the two would change every outcome for a given
  // seed.
  const double lossDraw = draws.fraction();
  const double jitterDraw = draws.fraction();
  // A draw is below 1 and may be 0, so a loss of 0 drops nothing and a loss of 1 drops everything.
  const bool lost = lossDraw < d.loss;
  // A datagram already lost takes no room, so it is never counted as overflowed as well.
  const bool full = !lost && queuedBytes + n > options.maxQueuedBytes;
  count(number, up, [&](DirectionCounts& k) {
    ++k.received;
    k.dropped += lost ? 1 : 0;
    k.overflowed += full ? 1 : 0;
  });
  if (lost || full) return;
  const auto jitter = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double, std::micro>(static_cast<double>(d.jitter.count()) * jitterDraw));
  Clock::time_point& last = up ? c.upLast : c.downLast;
  // Jitter does not reorder a direction. With 100 ms latency, one read at 0 with 10 ms jitter is
  // due at 110; the next, read at 2 with none, would be due at 102 and is held to 110, behind the
  // first.
  last = std::max(last, now + d.latency + jitter);
  Waiting w;
  w.due = last;
  w.order = arrivals++;
  w.client = number;
  w.up = up;
  w.bytes.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
  queuedBytes += n;
  queue.push_back(std::move(w));
  std::push_heap(queue.begin(), queue.end(), DueLater{});
}

void UdpProxy::Impl::deliverDue(Clock::time_point now) {
  while (!queue.empty() && queue.front().due <= now) {
    // This moves the earliest datagram to the back of the vector, where it can be taken out
    // without copying its bytes.
    std::pop_heap(queue.begin(), queue.end(), DueLater{});
    Waiting w = std::move(queue.back());
    queue.pop_back();
    queuedBytes -= w.bytes.size();
    ClientState& c = clients[w.client];
    ssize_t sent = -1;
    // If the client's upstream socket has been closed meanwhile, nothing is sent and the datagram
    // counts as failed.
    if (w.up && c.fd >= 0) {
      sent = send(c.fd, w.bytes.data(), w.bytes.size(), 0);
    } else if (!w.up) {
      // Sent from the listening socket, so the client sees the reply come from the address it
      // wrote to. This works even after its upstream socket was let go.
      sent = sendto(listenFds[c.route], w.bytes.data(), w.bytes.size(), 0,
                    reinterpret_cast<const sockaddr*>(&c.address), sizeof c.address);
    }
    count(w.client, w.up, [&](DirectionCounts& k) {
      if (sent == static_cast<ssize_t>(w.bytes.size())) {
        ++k.delivered;
        k.bytes += w.bytes.size();
      } else {
        ++k.failed;
      }
    });
  }
}

void UdpProxy::Impl::sweepIdle(Clock::time_point now) {
  for (size_t number = 0; number < clients.size(); ++number) {
    ClientState& c = clients[number];
    // Traffic in either direction renews heard, so a client that only listens stays open while the
    // server keeps sending.
    if (c.fd < 0 || now - c.heard < options.idleTimeout) continue;
    ::close(c.fd);
    c.fd = -1;
    // The entry in clients stays, because waiting datagrams and the report refer to it by number.
    // Only the way to it by address goes.
    byAddress.erase(std::make_tuple(c.route, c.address.sin_addr.s_addr, c.address.sin_port));
    --openClients;
    fdsStale = true;
    std::lock_guard lock(mutex);
    report[number].open = false;
  }
}

UdpProxy::UdpProxy(ProxyOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// Destroying a std::thread that is still joinable ends the program, so the thread must be joined
// first.
UdpProxy::~UdpProxy() { stop(); }

bool UdpProxy::start(std::string& error) {
  // Nothing resets this flag, so one object starts successfully only once, even after stop.
  if (impl_->started) return fail(error, "started already");
  if (!impl_->open(error)) {
    impl_->closeAll();
    return false;
  }
  impl_->started = true;
  impl_->thread = std::thread([this] { impl_->run(); });
  return true;
}

void UdpProxy::stop() {
  if (impl_->thread.joinable()) {
    // Set before the wake-up: the other way round, the thread could wake, still read false and go
    // back to sleep.
    impl_->stopping.store(true);
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(impl_->wakeFd, &one, sizeof one);
    impl_->thread.join();
  }
  // Comes after the join, since the thread uses these descriptors until it ends. Without a running
  // thread it just closes whatever is open.
  impl_->closeAll();
}

uint16_t UdpProxy::port(size_t route) const {
  // The stored port is in network byte order. An unknown route, or any route before start, gives
  // 0.
  return route < impl_->listenAddresses.size() ? ntohs(impl_->listenAddresses[route].sin_port) : 0;
}

sockaddr_in UdpProxy::listenAddress(size_t route) const {
  return route < impl_->listenAddresses.size() ? impl_->listenAddresses[route] : sockaddr_in{};
}

ProxyCounts UdpProxy::counts() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->totals;
}

std::vector<ClientInfo> UdpProxy::clients() const {
  std::lock_guard lock(impl_->mutex);
  // A copy that also contains clients already let go; their open flag is false.
  return impl_->report;
}

bool loopbackAddress(const std::string& host, uint16_t port, sockaddr_in& out) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  // The only name understood; other hosts must be dotted addresses, and no lookup is made.
  const std::string dotted = host == "localhost" ? "127.0.0.1" : host;
  if (inet_pton(AF_INET, dotted.c_str(), &a.sin_addr) != 1) return false;
  // The top byte decides, so the whole 127 range is accepted. out is written only on success.
  if ((ntohl(a.sin_addr.s_addr) >> 24) != 127) return false;
  out = a;
  return true;
}

std::string describe(const sockaddr_in& address) {
  // The question mark remains if the conversion fails.
  char text[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

std::string describe(const LinkDirection& d) {
  char text[96];
  // Microseconds divided by 1000 give milliseconds: 12500 prints as 12.5 ms.
  std::snprintf(text, sizeof text, "latency %.1f ms, jitter %.1f ms, loss %.3f", d.latency.count() / 1000.0,
                d.jitter.count() / 1000.0, d.loss);
  return text;
}

}  // namespace netem
