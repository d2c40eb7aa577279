#pragma once
// The server's HTTP port: GET /config answers the remote configuration as a
// JSON object, beside whatever routes other services add (health, metrics).
// It serves on a thread of its own; the main loop hands it each new
// document, which replaces the old one for every later request.

#include <memory>
#include <mutex>
#include <string>

#include "engine/log.h"
#include "server/http_limits.h"
#include "server/http_listener.h"
#include "server/http_routes.h"

namespace server {

class HttpService {
 public:
  explicit HttpService(engine::Log& log);
  ~HttpService();
  HttpService(const HttpService&) = delete;
  HttpService& operator=(const HttpService&) = delete;

  // Binds host:port (0: any free port) and starts serving. False when the port cannot be had.
  bool start(const std::string& host, int port, const HttpLimits& limits);
  int port() const { return listener_ ? listener_->port() : 0; }
  void stop();

  // Where other services of the port (health, metrics) add their routes, before start().
  HttpRoutes& routes() { return routes_; }
  // What the port turned away; null before start().
  const HttpListener* listener() const { return listener_.get(); }

  // The body that GET /config answers from now on.
  void setConfig(std::string json);

 private:
  std::string config() const;

  engine::Log& log_;
  HttpRoutes routes_;
  std::unique_ptr<HttpListener> listener_;
  mutable std::mutex mutex_;
  std::string config_ = "{}\n";
};

}  // namespace server
