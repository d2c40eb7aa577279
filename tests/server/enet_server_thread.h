#pragma once
// A server core behind its ENet host on 127.0.0.1, on a thread of its own, for
// tests that need real sockets. The port is any free one, so tests run side by
// side.

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/log.h"
#include "net/server/server_core.h"
#include "server/enet_server.h"

namespace server::testing {

class EnetServerThread {
 public:
  explicit EnetServerThread(Limits limits = {}) : limits_(limits) {
    thread_ = std::thread([this] { run(); });
    while (port_.load() == 0 && !failed_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~EnetServerThread() {
    stop_ = true;
    thread_.join();
  }
  EnetServerThread(const EnetServerThread&) = delete;
  EnetServerThread& operator=(const EnetServerThread&) = delete;

  uint16_t port() const { return port_.load(); }
  bool failed() const { return failed_.load(); }

 private:
  void run() {
    engine::Log log;
    log.setCapacity(256);
    ServerCore core(log, limits_);
    EnetServer enet(core, log);
    if (!enet.start("127.0.0.1", 0, 64, limits_.maxPacketBytes)) {
      failed_ = true;
      return;
    }
    port_ = enet.port();
    enet.setSendQueueCap(limits_.maxSendQueueBytes);
    while (!stop_) enet.serviceTick(EnetServer::kDefaultTickMs);
    enet.shutdown(100);
  }

  Limits limits_;
  std::thread thread_;
  std::atomic<uint16_t> port_{0};
  std::atomic<bool> failed_{false}, stop_{false};
};

}  // namespace server::testing
