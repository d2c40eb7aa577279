/*
 * Sends and receives IPv4 datagrams over one blocking socket that lives as long as its object. The
 * constructor binds it and reads its address back, so port() can be given to a peer as a target;
 * receive() returns the sender's address, which sendTo() takes for a reply.
 */
#pragma once
// A plain UDP socket on 127.0.0.1 for the proxy's tests: the client or the
// server on either side of the link.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace netem_test {

using Clock = std::chrono::steady_clock;

struct Datagram {
  std::string bytes;
  sockaddr_in from{};
  Clock::time_point at;  // when it was read
};

class UdpSocket {
 public:
  // On 127.0.0.1 at any free port, or at `host`:`port`; bound() tells whether it could.
  explicit UdpSocket(const char* host = "127.0.0.1", uint16_t port = 0) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, host, &a.sin_addr);
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    // With port 0 the kernel picks the port at bind, so only getsockname can tell which one it is.
    socklen_t len = sizeof address_;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address_), &len);
  }
  ~UdpSocket() { close(fd_); }
  // The destructor closes fd_, so a copy would close the same descriptor twice.
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  bool bound() const { return bound_; }
  uint16_t port() const { return ntohs(address_.sin_port); }
  const sockaddr_in& address() const { return address_; }

  // True means the kernel took the whole datagram, not that it arrived.
  bool sendTo(const sockaddr_in& to, const std::string& bytes) const {
    return sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(bytes.size());
  }
  bool sendTo(uint16_t port, const std::string& bytes) const { return sendTo(loopback(port), bytes); }

  // The next datagram, or nothing after `seconds`.
  std::optional<Datagram> receive(double seconds) const {
    pollfd p{fd_, POLLIN, 0};
    // Whole milliseconds: 0.25 waits 250, and anything from 0 to below 0.001 only polls. An error
    // gives nothing, as a timeout does.
    if (poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return std::nullopt;
    char buf[65536];
    Datagram d;
    socklen_t len = sizeof d.from;
    const ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&d.from), &len);
    // Zero is no failure: an empty datagram comes back with empty bytes.
    if (n < 0) return std::nullopt;
    d.bytes.assign(buf, static_cast<size_t>(n));
    d.at = Clock::now();
    return d;
  }

  static sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
  sockaddr_in address_{};
};

inline bool sameAddress(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}
inline bool onLoopback(const sockaddr_in& a) { return (ntohl(a.sin_addr.s_addr) >> 24) == 127; }

}  // namespace netem_test
