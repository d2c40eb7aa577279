#pragma once
// Plain TCP to the server's HTTP port on 127.0.0.1, from a chosen loopback
// source address (all of 127/8 is this machine), so that a test can play
// clients on many addresses.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

namespace server::testing {

// A non-blocking socket connecting from `source` to 127.0.0.1:`port`; -1 on failure.
inline int connectFrom(const std::string& source, int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
    close(fd);
    return -1;
  }
  return fd;
}

struct Exchange {
  std::string answer;  // everything the server sent until it closed
  double seconds = 0;
};

// Sends `request` from 127.0.0.1 and reads until the server closes; nothing
// when that takes longer than `timeoutSeconds`.
inline std::optional<Exchange> exchange(int port, const std::string& request, double timeoutSeconds) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds));
  const int fd = connectFrom("127.0.0.1", port);
  if (fd < 0) return std::nullopt;
  Exchange e;
  size_t sent = 0;
  while (Clock::now() < deadline) {
    pollfd p{fd, static_cast<short>(sent < request.size() ? POLLOUT : POLLIN), 0};
    poll(&p, 1, 10);
    if (sent < request.size()) {
      const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n > 0) sent += static_cast<size_t>(n);
      continue;
    }
    char buf[4096];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n > 0) e.answer.append(buf, static_cast<size_t>(n));
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
      close(fd);
      e.seconds = std::chrono::duration<double>(Clock::now() - start).count();
      return e;
    }
  }
  close(fd);
  return std::nullopt;
}

}  // namespace server::testing
