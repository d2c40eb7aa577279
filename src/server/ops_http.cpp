/*
 * Binds the port on the caller's thread, so a failure comes back from start(), then serves on a
 * second thread until stop() or the destructor joins it.
 */
#include "server/ops_http.h"

#include <httplib.h>

namespace server {

OpsHttp::OpsHttp() : http_(std::make_unique<httplib::Server>()) {}

OpsHttp::~OpsHttp() { stop(); }

bool OpsHttp::start(const std::string& host, int port, std::string& error) {
  port_ = port == 0 ? http_->bind_to_any_port(host) : (http_->bind_to_port(host, port) ? port : -1);
  if (port_ <= 0) {
    error = "cannot listen on " + host + ":" + std::to_string(port);
    return false;
  }
  thread_ = std::thread([this] { http_->listen_after_bind(); });
  return true;
}

void OpsHttp::stop() {
  // Not joinable means never started or already stopped, so a repeated call does nothing.
  if (!thread_.joinable()) return;
  http_->stop();
  thread_.join();
}

}  // namespace server
