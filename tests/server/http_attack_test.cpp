// The HTTP port of a real torvane-server under the attacks a hostile client
// can make for free: requests sent a byte at a time, connections opened and
// left idle, endless header lines, and a huge body. Through each, /health
// must keep answering within a second and the process must stay small,
// since the port shares its process with every match the server runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "common/process_memory.h"
#include "server/prometheus_text.h"
#include "server/server_process.h"
#include "server/tcp_client.h"

namespace server::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr double kHealthWithinSeconds = 1.0;
// What an attack may add to the server's own resident size: the server runs
// the game for its hosted matches, so its idle size is the program's, and
// what matters is that the attack leaves it near there.
constexpr size_t kMaxServerGrowthKiB = 24 * 1024;
constexpr auto kAttackTime = 3s;
constexpr auto kReopenAfter = 100ms;
constexpr const char* kHealthRequest = "GET /health HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n";

enum class Attack { SlowBytes, Idle, EndlessHeaders, HugeBody };

struct AttackCase {
  const char* name;
  Attack attack;
  size_t connections;
  size_t sources;  // loopback addresses the connections come from, 127.0.0.2 on
  std::vector<std::string> serverArgs;
  std::string turnedAwayFor;  // the limit that must have closed some of them
  int answerSeen;             // a status the attackers must have been given; 0: none needed
};

void PrintTo(const AttackCase& c, std::ostream* os) { *os << c.name; }

// The attacking connections, each reopened a moment after the server lets it go.
class Attackers {
 public:
  Attackers(const AttackCase& c, int port) : attack_(c.attack), port_(port) {
    for (size_t i = 0; i < c.connections; ++i) sockets_.push_back({"127.0.0." + std::to_string(2 + i % c.sources)});
  }
  ~Attackers() {
    for (Socket& s : sockets_)
      if (s.fd >= 0) close(s.fd);
  }
  void step(Clock::time_point now) {
    for (Socket& s : sockets_) {
      if (s.fd < 0 && now >= s.reopenAt) open(s, now);
      if (s.fd >= 0) drive(s, now);
      if (s.fd >= 0) readAnswer(s, now);
    }
  }
  size_t reopened() const { return reopened_; }
  bool saw(int status) const { return std::find(answers_.begin(), answers_.end(), status) != answers_.end(); }

 private:
  struct Socket {
    std::string source;
    int fd = -1;
    size_t sent = 0;
    Clock::time_point reopenAt{}, nextByte{};
  };
  void open(Socket& s, Clock::time_point now) {
    s.fd = connectFrom(s.source, port_);
    s.sent = 0;
    s.nextByte = now;
    if (s.fd < 0) s.reopenAt = now + kReopenAfter;
  }
  void lose(Socket& s, Clock::time_point now) {
    close(s.fd);
    s.fd = -1;
    s.reopenAt = now + kReopenAfter;
    ++reopened_;
  }
  void sendSome(Socket& s, const std::string& bytes, Clock::time_point now) {
    const ssize_t n = send(s.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) s.sent += static_cast<size_t>(n);
    else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN) lose(s, now);
  }
  void drive(Socket& s, Clock::time_point now) {
    static const std::string kSlow = "GET /health HTTP/1.1\r\nX-Slow: ";
    static const std::string kLines = [] {
      std::string lines;
      while (lines.size() < 64 * 1024) lines += "X-Endless-Header: 0123456789abcdef\r\n";
      return lines;
    }();
    static const std::string kBodyHead = "POST /config HTTP/1.1\r\nHost: t\r\nContent-Length: 600000000\r\n\r\n";
    static const std::string kBody(64 * 1024, 'b');
    switch (attack_) {
      case Attack::Idle: return;
      case Attack::SlowBytes:
        if (now < s.nextByte) return;
        s.nextByte = now + 50ms;
        return sendSome(s, s.sent < kSlow.size() ? kSlow.substr(s.sent, 1) : "a", now);
      case Attack::EndlessHeaders: return sendSome(s, s.sent == 0 ? "GET /health HTTP/1.1\r\n" : kLines, now);
      case Attack::HugeBody: return sendSome(s, s.sent < kBodyHead.size() ? kBodyHead.substr(s.sent) : kBody, now);
    }
  }
  void readAnswer(Socket& s, Clock::time_point now) {
    char buf[4096];
    const ssize_t n = recv(s.fd, buf, sizeof buf, 0);
    if (n > 12 && std::string(buf, 9) == "HTTP/1.1 ") answers_.push_back(std::atoi(buf + 9));
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN)) lose(s, now);
  }

  Attack attack_;
  int port_;
  std::vector<Socket> sockets_;
  size_t reopened_ = 0;
  std::vector<int> answers_;
};

// Asks for /health again and again from an address the attack does not use,
// and samples the server's memory.
struct HealthProbe {
  HealthProbe(int port, pid_t pid) : thread([this, port, pid] {
      while (!stop) {
        const auto e = exchange(port, kHealthRequest, 5.0);
        {
          std::lock_guard lock(mutex);
          ++asked;
          if (e && e->answer.starts_with("HTTP/1.1 200")) {
            ++answered;
            slowest = std::max(slowest, e->seconds);
          }
        }
        peakRssKiB = std::max(peakRssKiB.load(), test_support::residentKiB(pid));
        std::this_thread::sleep_for(100ms);
      }
    }) {}
  ~HealthProbe() { finish(); }
  void finish() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
  std::mutex mutex;
  size_t asked = 0, answered = 0;
  double slowest = 0;
  std::atomic<size_t> peakRssKiB{0};
  std::atomic<bool> stop{false};
  std::thread thread;
};

class HttpAttack : public ::testing::TestWithParam<AttackCase> {};

TEST_P(HttpAttack, HealthAnswersWithinASecondAndTheServerStaysSmall) {
  const AttackCase& c = GetParam();
  test_support::keepSanitizerQuarantineSmall();
  std::vector<std::string> args = {"--threads", "1"};
  args.insert(args.end(), c.serverArgs.begin(), c.serverArgs.end());
  ServerProcess server(args);
  ASSERT_TRUE(server.started()) << server.transcript();
  ASSERT_TRUE(exchange(server.httpPort, kHealthRequest, 5.0)) << "no health before the attack";
  const size_t rssBefore = test_support::residentKiB(server.child->pid());

  Attackers attackers(c, server.httpPort);
  HealthProbe probe(server.httpPort, server.child->pid());
  for (const auto end = Clock::now() + kAttackTime; Clock::now() < end;) {
    attackers.step(Clock::now());
    server.child->readAvailable();
    std::this_thread::sleep_for(5ms);
  }
  probe.finish();
  const size_t rssAfter = test_support::residentKiB(server.child->pid());
  std::printf("[figures] %s: /health slowest %.1f ms over %zu asks, RSS before %zu KiB, peak %zu KiB, after %zu KiB, "
              "%zu attacker connections let go\n",
              c.name, probe.slowest * 1000, probe.asked, rssBefore, probe.peakRssKiB.load(), rssAfter,
              attackers.reopened());

  EXPECT_GT(probe.asked, 5u);
  EXPECT_EQ(probe.answered, probe.asked) << "some health checks got no answer in 5 s";
  EXPECT_LT(probe.slowest, kHealthWithinSeconds);
  EXPECT_LT(probe.peakRssKiB.load(), rssBefore + kMaxServerGrowthKiB);
  if (c.answerSeen) EXPECT_TRUE(attackers.saw(c.answerSeen)) << "no " << c.answerSeen << " answer";
  const auto metrics = test_support::parsePrometheus(server.get("/metrics"));
  EXPECT_GT(metrics.value("torvane_http_turned_away_total{port=\"http\",reason=\"" + c.turnedAwayFor + "\"}"), 0)
      << server.get("/metrics");
}

const AttackCase kAttacks[] = {
    // Thirty clients, each on its own address, each sending a byte every 50 ms of a head that never ends.
    {"slow_headers", Attack::SlowBytes, 30, 30, {"--http-request-seconds", "1"}, "too slow", 0},
    // Three hundred connections that say nothing, from thirty addresses: more than the port holds.
    {"idle_connections", Attack::Idle, 300, 30, {}, "pushed out", 0},
    {"idle_from_one_address", Attack::Idle, 300, 1, {}, "address over its cap", 503},
    // Eight connections sending header lines as fast as the socket takes them.
    // Its 431 is not required to be read: closing a socket with input still
    // unread resets it, and the attacker may lose the answer; the count of
    // connections turned away says why they went.
    {"endless_headers", Attack::EndlessHeaders, 8, 1, {}, "too large", 0},
    // A 600 MB body announced to /config and sent as fast as it goes.
    {"large_body", Attack::HugeBody, 4, 1, {}, "too large", 413},
};

INSTANTIATE_TEST_SUITE_P(Attacks, HttpAttack, ::testing::ValuesIn(kAttacks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace server::testing
