#pragma once
// A private redis-server for one test, on a free loopback port, keeping
// nothing on disk. It can be stopped and started again on the same port, to
// play a Redis that goes away mid-run.

#include <unistd.h>

#include <memory>
#include <string>

#include "common/child_process.h"
#include "common/free_port.h"

namespace test_support {

class RedisProcess {
 public:
  static constexpr const char* kBinary = "/usr/bin/redis-server";

  static bool available() { return access(kBinary, X_OK) == 0; }

  RedisProcess() : port_(freePort()) {}

  // False (with the server's output in transcript()) if it did not come up.
  // `settings` are more of its own, such as ACL users.
  bool start(const std::vector<std::string>& settings = {}) {
    std::vector<std::string> args = {kBinary,      "--port", std::to_string(port_), "--bind",      "127.0.0.1",
                                     "--save",     "",       "--appendonly",        "no",          "--daemonize",
                                     "no",         "--protected-mode",              "yes"};
    args.insert(args.end(), settings.begin(), settings.end());
    child_ = std::make_unique<Child>(args);
    return child_->started() && child_->waitFor("Ready to accept connections", 10).has_value();
  }
  void stop() {
    if (!child_) return;
    child_->signal(SIGKILL);
    child_->waitExit(5);
    child_.reset();
  }

  uint16_t port() const { return port_; }
  std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }
  std::string transcript() const { return child_ ? child_->transcript() : std::string(); }

 private:
  uint16_t port_;
  std::unique_ptr<Child> child_;
};

}  // namespace test_support
