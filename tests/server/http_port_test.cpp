// What the HTTP port of a real torvane-server serves where: /metrics kept on
// an inside address apart from the game's, and a kept-alive connection
// answered only so many times.
#include <gtest/gtest.h>
#include <httplib.h>

#include "common/child_process.h"
#include "server/server_process.h"
#include "server/tcp_client.h"

namespace server::testing {
namespace {

// Asks a real server over HTTP what each address and connection gets. The first test lets the
// server pick free ports, reads them from its startup lines with portIn and checks each route with
// statusOf. The second writes raw requests down one connection through exchange, because there the
// closing of that connection is what counts. portIn takes the digits after the last colon, since
// the log lines hold earlier ones.
int portIn(const std::string& line) { return std::stoi(line.substr(line.rfind(':') + 1)); }

// A request that gets no response gives 0, which equals no HTTP status, so a refused connection or
// a timeout shows as a plain mismatch.
int statusOf(const std::string& host, int port, const std::string& path) {
  httplib::Client http(host, port);
  http.set_connection_timeout(2, 0);
  http.set_read_timeout(2, 0);
  auto res = http.Get(path.c_str());
  return res ? res->status : 0;
}

TEST(HttpPort, MetricsAreServedOnTheInsideAddressOnly) {
  // 127.0.0.2 plays the game's public address; 127.0.0.1 the inside one.
  test_support::Child server({TORVANE_SERVER_BIN, "--host", "127.0.0.2", "--port", "0", "--http-port", "0",
                              "--metrics-host", "127.0.0.1", "--metrics-port", "0", "--threads", "1"});
  const auto outside = server.waitFor("http: /health on 127.0.0.2:", 10);
  const auto inside = server.waitFor("http: /metrics on 127.0.0.1:", 10);
  ASSERT_TRUE(outside && inside && server.waitFor("serving with", 10)) << server.transcript();
  EXPECT_EQ(statusOf("127.0.0.2", portIn(*outside), "/health"), 200);
  EXPECT_EQ(statusOf("127.0.0.2", portIn(*outside), "/config"), 200);
  EXPECT_EQ(statusOf("127.0.0.2", portIn(*outside), "/metrics"), 404);
  EXPECT_EQ(statusOf("127.0.0.1", portIn(*inside), "/metrics"), 200);
  EXPECT_EQ(statusOf("127.0.0.1", portIn(*inside), "/config"), 404);
}

TEST(HttpPort, AKeptAliveConnectionIsClosedAfterItsRequests) {
  ServerProcess server({"--threads", "1", "--http-keepalive-requests", "2"});
  ASSERT_TRUE(server.started()) << server.transcript();
  // Three requests go out at once against a limit of two, so the third must stay unanswered.
  const std::string one = "GET /health HTTP/1.1\r\nHost: t\r\n\r\n";
  const auto e = exchange(server.httpPort, one + one + one, 5.0);
  ASSERT_TRUE(e) << "the connection was never closed";
  size_t answers = 0;
  // Counts status lines, moving one character past each match so that none is counted twice.
  for (size_t at = e->answer.find("HTTP/1.1 200"); at != std::string::npos; at = e->answer.find("HTTP/1.1 200", at + 1))
    ++answers;
  EXPECT_EQ(answers, 2u) << e->answer;
  EXPECT_NE(e->answer.find("Connection: keep-alive"), std::string::npos);
  EXPECT_NE(e->answer.rfind("Connection: close"), std::string::npos);
}

}  // namespace
}  // namespace server::testing
