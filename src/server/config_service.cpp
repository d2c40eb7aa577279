#include "server/config_service.h"

namespace server {

bool ConfigService::start(const std::string& host, int port, const std::filesystem::path& file,
                          const HttpLimits& limits) {
  if (!file.empty()) {
    std::string error;
    if (!file_.load(file, error)) {
      log_.error("config: " + file.string() + " is refused: " + error);
      return false;
    }
  }
  http_.setConfig(services::writeConfigDocument(file_.values()));
  return http_.start(host, port, limits);
}

void ConfigService::poll() {
  const auto now = std::chrono::steady_clock::now();
  if (now < nextLook_) return;
  nextLook_ = now + kReloadInterval;
  if (!file_.reload()) return;
  http_.setConfig(services::writeConfigDocument(file_.values()));
  // Said only once it is true, so whoever waits for the line finds the new values served.
  log_.info("config: " + file_.path().string() + " changed, " + std::to_string(file_.values().size()) +
            " values now served");
}

}  // namespace server
