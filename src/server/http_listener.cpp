/*
 * Runs an HTTP/1.1 port on one thread. Each pass of run() polls the listening socket and the
 * connections, moves bytes for those that are ready, closes those that ended or expired, and then
 * accepts newcomers. A request goes from readFrom through takeIn, respond and answer into its
 * connection's out buffer; writeTo empties that buffer and returns to takeIn for a request already
 * buffered. The connection tables belong to this thread and have no lock, so stop() joins it
 * before touching them.
 */
#include "server/http_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "server/listen_failure.h"

namespace server {

namespace {

constexpr int kPassMs = 50;            // how late a deadline or a stop may be seen
constexpr size_t kAcceptBatch = 32;    // fewer than the connections held, so a new client's request is read
                                       // before a flood of later connections can push it out
constexpr size_t kReadChunk = 16 * 1024;

const char* reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Unknown";
  }
}

HttpAnswer plain(int status, std::string text) { return {status, "text/plain; charset=utf-8", std::move(text) + "\n"}; }

// The port number is left out, so that connections from one host share one count in perAddress_.
std::string peerAddress(const sockaddr_in& a) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  return text;
}

// A literal address needs no lookup. A name takes the first result, and the AF_INET hint is what
// makes the cast to sockaddr_in valid.
bool resolve(const std::string& host, in_addr& out) {
  if (inet_pton(AF_INET, host.c_str(), &out) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  out = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

}  // namespace

HttpListener::~HttpListener() { stop(); }

bool HttpListener::start(const std::string& host, int port, std::string& why) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (!resolve(host, a.sin_addr)) {
    why = "not an IPv4 address or a known host name: " + host;
    return false;
  }
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int yes = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  socklen_t len = sizeof a;
  if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      listen(listenFd_, SOMAXCONN) != 0 || getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    why = listenFailure(errno);
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    return false;
  }
  // getsockname has overwritten the address, so asking for port 0 leaves the port really bound
  // here.
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { run(); });
  return true;
}

void HttpListener::stop() {
  // Not joinable before a successful start() or after an earlier stop(), so a second call, as from
  // the destructor, does nothing.
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
  while (!connections_.empty()) close(connections_.begin()->first);
  ::close(listenFd_);
  listenFd_ = -1;
}

HttpListener::Clock::duration HttpListener::seconds(double s) const {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

void HttpListener::run() {
  std::vector<pollfd> fds;
  while (!stop_) {
    fds.assign(1, pollfd{listenFd_, POLLIN, 0});
    // Each connection is polled in one direction only. While an answer is unsent nothing more is
    // read from its client, which keeps pipelined input from piling up in c.in.
    for (const auto& [fd, c] : connections_) {
      fds.push_back({fd, static_cast<short>(c.sent < c.out.size() ? POLLOUT : POLLIN), 0});
    }
    if (poll(fds.data(), fds.size(), kPassMs) < 0 && errno != EINTR) break;
    const Clock::time_point now = Clock::now();
    for (size_t i = 1; i < fds.size(); ++i) {
      // Errors and hang-ups are reported without being asked for; the recv or send that follows
      // then finds out what happened.
      if (fds[i].revents == 0) continue;
      auto it = connections_.find(fds[i].fd);
      if (it == connections_.end()) continue;
      if (it->second.sent < it->second.out.size()) writeTo(fds[i].fd, it->second, now);
      else readFrom(fds[i].fd, it->second, now);
    }
    // Ended connections go before new ones come in, which frees their places. It also empties
    // closing_ before a push-out can release a descriptor number and accept4 hand it out again; a
    // stale entry would then close the newcomer.
    closeExpired(now);
    for (int fd : closing_) close(fd);
    closing_.clear();
    if (fds[0].revents & POLLIN) acceptSome(now);
  }
}

void HttpListener::acceptSome(Clock::time_point now) {
  // What a batch leaves stays in the kernel's queue, and poll reports it again on the next pass.
  for (size_t i = 0; i < kAcceptBatch; ++i) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    const int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&a), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    const std::string address = peerAddress(a);
    if (!admit(fd, address)) continue;
    Connection& c = connections_[fd];
    c.address = address;
    c.deadline = now + seconds(limits_.requestSeconds);
    c.waitingSince = now;
    ++perAddress_[address];
    tally_.open = connections_.size();
  }
}

// Refuses (and closes) a connection from an address over its cap; makes
// room for it, when the port is full, by pushing out the connection that
// has waited longest for a request.
bool HttpListener::admit(int fd, const std::string& address) {
  auto held = perAddress_.find(address);
  // With a cap of 8, the ninth connection from an address gets a 503. It is sent without waiting
  // and never enters connections_, so perAddress_ stays as it was.
  if (held != perAddress_.end() && held->second >= limits_.maxPerAddress) {
    ++tally_.refusedForAddress;
    static constexpr char kBusy[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    (void)!send(fd, kBusy, sizeof kBusy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
    return false;
  }
  if (connections_.size() >= limits_.maxConnections) pushOutLongestWaiting();
  // Still full when every connection held is being answered: the newcomer is then closed without a
  // word.
  if (connections_.size() >= limits_.maxConnections) {
    ::close(fd);
    return false;
  }
  return true;
}

// Closes at once instead of through closing_. That works because it runs after the pass over the
// connections, when no caller still uses a reference into the table.
void HttpListener::pushOutLongestWaiting() {
  int oldest = -1;
  Clock::time_point since = Clock::time_point::max();
  for (const auto& [fd, c] : connections_) {
    if (c.sent < c.out.size() || c.waitingSince >= since) continue;  // one being answered keeps its place
    oldest = fd;
    since = c.waitingSince;
  }
  if (oldest < 0) return;
  ++tally_.pushedOut;
  close(oldest);
}

void HttpListener::readFrom(int fd, Connection& c, Clock::time_point now) {
  char buf[kReadChunk];
  // One recv per pass, so a client sending a lot gets at most one chunk in before the others have
  // their turn.
  const ssize_t n = recv(fd, buf, sizeof buf, 0);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  // Zero means the client closed its side. The entry must outlive this call, since callers still
  // hold c, so only its descriptor is noted.
  if (n <= 0) return closing_.push_back(fd);
  // The first byte of a request after an answer: the idle wait is over.
  if (c.in.empty() && !c.headRead && c.answered > 0) c.deadline = now + seconds(limits_.requestSeconds);
  // Later pieces of a request move neither deadline nor waitingSince. With 5 seconds allowed, a
  // client that trickles its first request is dropped about 5 seconds after it was accepted,
  // however often it sends.
  c.in.append(buf, static_cast<size_t>(n));
  takeIn(c, now);
  if (c.sent < c.out.size()) writeTo(fd, c, now);
}

// Reads as far as the input goes: a head, the body it announced (skipped),
// and the answer; a head over the limits, or one announcing a body the
// routes do not take, is answered at once and the connection closed.
void HttpListener::takeIn(Connection& c, Clock::time_point now) {
  if (c.sent < c.out.size()) return;
  if (!c.headRead) {
    if (c.in.empty()) return;
    // An incomplete head is read again from its first byte when more arrives; the header limit
    // bounds that repeated work.
    HttpHead head = readHttpHead(c.in, limits_);
    switch (head.state) {
      case HttpHead::State::Incomplete: return;
      case HttpHead::State::TooLarge:
        ++tally_.tooLarge;
        // The input is not erased here. Closing after the answer is what keeps writeTo from
        // parsing the same bytes again, and the same goes for the 400 and 413 below.
        return answer(c, plain(431, "request head over its limits"), false, false, now);
      case HttpHead::State::Malformed:
        ++tally_.malformed;
        return answer(c, plain(400, "malformed request"), false, false, now);
      case HttpHead::State::Complete: break;
    }
    // With the default limit of 0, "Content-Length: 0" passes and "Content-Length: 1" is refused.
    if (head.chunked || head.contentLength > limits_.maxBodyBytes) {
      ++tally_.tooLarge;
      return answer(c, plain(413, "no body is taken here"), false, false, now);
    }
    // The head owns copies of its method and path, so it stays valid when the bytes it came from
    // are erased.
    c.in.erase(0, head.headBytes);
    c.bodyLeft = head.contentLength;
    c.head = std::move(head);
    c.headRead = true;
  }
  // If 10 body bytes were allowed and announced and 4 are here, 6 remain for later reads. Bytes
  // beyond the body stay in c.in as the start of the next request.
  const size_t skipped = std::min(c.bodyLeft, c.in.size());
  c.in.erase(0, skipped);
  c.bodyLeft -= skipped;
  if (c.bodyLeft == 0) respond(c, now);
}

void HttpListener::respond(Connection& c, Clock::time_point now) {
  c.headRead = false;
  // answered does not yet count this request: with a limit of 100, the 99th answer keeps the
  // connection and the 100th closes it.
  const bool keepAlive = c.head.keepAlive && c.answered + 1 < limits_.keepAliveRequests;
  const bool headOnly = c.head.method == "HEAD";
  if (c.head.method != "GET" && !headOnly) return answer(c, plain(405, "only GET is served"), keepAlive, false, now);
  const HttpRoutes::Handler* route = routes_.find(c.head.path);
  // HEAD runs the handler too, so that Content-Length tells the size GET would have sent.
  answer(c, route ? (*route)() : plain(404, "not found"), keepAlive, headOnly, now);
}

void HttpListener::answer(Connection& c, const HttpAnswer& a, bool keepAlive, bool headOnly, Clock::time_point now) {
  c.out = "HTTP/1.1 " + std::to_string(a.status) + " " + reasonPhrase(a.status) + "\r\n";
  c.out += "Content-Type: " + a.contentType + "\r\n";
  c.out += "Content-Length: " + std::to_string(a.body.size()) + "\r\n";
  if (a.status == 405) c.out += "Allow: GET, HEAD\r\n";
  c.out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  if (!headOnly) c.out += a.body;
  c.sent = 0;
  c.closeWhenSent = !keepAlive;
  ++c.answered;
  c.deadline = now + seconds(limits_.requestSeconds);  // to take the answer in
}

void HttpListener::writeTo(int fd, Connection& c, Clock::time_point now) {
  while (c.sent < c.out.size()) {
    // MSG_NOSIGNAL turns a write to a client that has gone into an error; otherwise SIGPIPE could
    // end the whole process.
    const ssize_t n = send(fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
    // c.sent remembers how far the answer got, and run() resumes it on POLLOUT. The deadline stays
    // where answer() put it, so partial progress buys no time.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) return closing_.push_back(fd);
    c.sent += static_cast<size_t>(n);
  }
  c.out.clear();
  c.sent = 0;
  if (c.closeWhenSent) return closing_.push_back(fd);
  c.waitingSince = now;
  c.deadline = now + seconds(c.in.empty() ? limits_.idleSeconds : limits_.requestSeconds);
  takeIn(c, now);  // a request that came in behind the last one
  // The recursion ends because nothing is received on this path: it lasts only as long as c.in
  // holds complete requests, and keepAliveRequests caps it.
  if (c.sent < c.out.size()) writeTo(fd, c, now);
}

void HttpListener::close(int fd) {
  auto it = connections_.find(fd);
  if (it == connections_.end()) return;
  // An address is forgotten with its last connection, so perAddress_ holds no more entries than
  // there are connections.
  if (auto held = perAddress_.find(it->second.address); held != perAddress_.end() && --held->second == 0) {
    perAddress_.erase(held);
  }
  connections_.erase(it);
  ::close(fd);
  tally_.open = connections_.size();
}

void HttpListener::closeExpired(Clock::time_point now) {
  // Only notes the descriptors, since close() would erase from the map being walked. One noted
  // twice does no harm: close() ignores a number it no longer finds.
  for (const auto& [fd, c] : connections_) {
    if (now < c.deadline) continue;
    ++tally_.timedOut;
    closing_.push_back(fd);
  }
}

}  // namespace server
