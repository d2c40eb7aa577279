/*
 * Serves one JSON document at /config through httplib, on a thread of its own. The constructor
 * registers the route, start() binds and launches the thread, and stop() ends the listen loop and
 * joins it. The document is the only state that requests and its writer share, so both reach it
 * under the mutex.
 */
#include "server/http_service.h"

#include <httplib.h>

namespace server {

namespace {
constexpr const char* kJson = "application/json";
}

HttpService::HttpService(engine::Log& log) : log_(log), http_(std::make_unique<httplib::Server>()) {
  http_->Get("/config", [this](const httplib::Request&, httplib::Response& res) { res.set_content(config(), kJson); });
}

HttpService::~HttpService() { stop(); }

bool HttpService::start(const std::string& host, int port) {
  // Binding is done before the thread starts, so a port that cannot be had is reported to the
  // caller, and port_ already holds the real number when start() returns true.
  port_ = port == 0 ? http_->bind_to_any_port(host) : (http_->bind_to_port(host, port) ? port : -1);
  if (port_ <= 0) {
    log_.error("http: cannot listen on " + host + ":" + std::to_string(port));
    return false;
  }
  thread_ = std::thread([this] { http_->listen_after_bind(); });
  log_.info("http: serving /config on " + host + ":" + std::to_string(port_));
  return true;
}

void HttpService::stop() {
  // Without a running thread there is nothing to stop, which lets the destructor follow an
  // explicit stop().
  if (!thread_.joinable()) return;
  http_->stop();
  thread_.join();
}

void HttpService::setConfig(std::string json) {
  std::lock_guard lock(mutex_);
  config_ = std::move(json);
}

std::string HttpService::config() const {
  std::lock_guard lock(mutex_);
  return config_;
}

}  // namespace server
