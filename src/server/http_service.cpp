/*
 * Serves the current configuration document at /config through an HttpListener. The listener's
 * thread reads the document while another replaces it, so both sides go through mutex_.
 */
#include "server/http_service.h"

namespace server {

HttpService::HttpService(engine::Log& log) : log_(log) {
  routes_.get("/config", [this] { return HttpAnswer{200, "application/json", config()}; });
}

// Joins the listener's thread first: mutex_ and config_ are destroyed before listener_, and a
// handler still running would use them.
HttpService::~HttpService() { stop(); }

bool HttpService::start(const std::string& host, int port, const HttpLimits& limits) {
  listener_ = std::make_unique<HttpListener>(routes_, limits);
  if (std::string why; !listener_->start(host, port, why)) {
    log_.error("http: cannot listen on " + host + ":" + std::to_string(port) + ": " + why);
    listener_.reset();
    return false;
  }
  log_.info("http: serving /config on " + host + ":" + std::to_string(listener_->port()));
  return true;
}

void HttpService::stop() {
  // The listener is kept, so its tally and port can still be read.
  if (listener_) listener_->stop();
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
