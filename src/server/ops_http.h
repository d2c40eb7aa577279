#pragma once
// A small HTTP server of the room server's own, on a thread of its own, for
// the operations endpoints (and whatever else is added to it before start).

#include <memory>
#include <string>
#include <thread>

#include "engine/log.h"

namespace httplib {
class Server;
}

namespace server {

class OpsHttp {
 public:
  OpsHttp();
  ~OpsHttp();
  OpsHttp(const OpsHttp&) = delete;
  OpsHttp& operator=(const OpsHttp&) = delete;

  // Routes are added here before start().
  httplib::Server& routes() { return *http_; }
  // Binds host:port (0: any free port) and serves; false (with `error` set) when the port cannot be had.
  bool start(const std::string& host, int port, std::string& error);
  int port() const { return port_; }
  void stop();

 private:
  std::unique_ptr<httplib::Server> http_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace server
