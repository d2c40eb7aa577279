#pragma once
// torvane-server as a child process on free ports, with its front port and
// HTTP port read from what it prints.

#include <httplib.h>

#include <string>
#include <vector>

#include <algorithm>

#include "common/child_process.h"

namespace server::testing {

class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> extraArgs) {
    std::vector<std::string> args = {TORVANE_SERVER_BIN, "--host", "127.0.0.1", "--port", "0", "--http-port", "0"};
    // These tests speak to the room logic as players: players' own rooms, unless a test asks for hosting.
    if (std::find(extraArgs.begin(), extraArgs.end(), "--host-matches") == extraArgs.end())
      args.insert(args.end(), {"--host-matches", "off"});
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    child = std::make_unique<test_support::Child>(args);
    const auto front = child->waitFor("listening on 127.0.0.1:", 10);
    const auto http = child->waitFor("/health and /metrics on 127.0.0.1:", 10);
    if (front && http && child->waitFor("serving with", 10)) {
      port = static_cast<uint16_t>(std::stoi(front->substr(front->rfind(':') + 1)));
      httpPort = std::stoi(http->substr(http->rfind(':') + 1));
    }
  }
  bool started() const { return port != 0; }
  std::string transcript() const { return child->transcript(); }

  // The body of GET `path`, or "" with status 0 when nothing answered.
  std::string get(const std::string& path, int* status = nullptr) const {
    httplib::Client http("127.0.0.1", httpPort);
    http.set_connection_timeout(2, 0);
    http.set_read_timeout(2, 0);
    auto res = http.Get(path.c_str());
    if (status) *status = res ? res->status : 0;
    return res ? res->body : std::string();
  }

  std::unique_ptr<test_support::Child> child;
  uint16_t port = 0;
  int httpPort = 0;
};

}  // namespace server::testing
