#pragma once
// The server's HTTP port: GET /config answers the remote configuration as a
// JSON object. It serves on a thread of its own; the main loop hands it each
// new document, which replaces the old one for every later request.
// Least form: only /config; health and metrics join it with the server's scale-out work.

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/log.h"

namespace httplib {
class Server;
}

namespace server {

class HttpService {
 public:
  explicit HttpService(engine::Log& log);
  ~HttpService();
  HttpService(const HttpService&) = delete;
  HttpService& operator=(const HttpService&) = delete;

  // Binds host:port (0: any free port) and starts serving. False when the port cannot be had.
  bool start(const std::string& host, int port);
  int port() const { return port_; }
  void stop();

  // Where other services of the port (health, metrics) add their routes, before start().
  httplib::Server& routes() { return *http_; }

  // The body that GET /config answers from now on.
  void setConfig(std::string json);

 private:
  std::string config() const;

  engine::Log& log_;
  std::unique_ptr<httplib::Server> http_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::string config_ = "{}\n";
  int port_ = 0;
};

}  // namespace server
