#include "server/config_service.h"

#include "engine/application.h"

namespace server {

namespace {
// Without a file, players on this server's own build may play; a file says for itself.
std::string servedDocument(const services::ConfigValues& values, bool fromFile) {
  if (fromFile) return services::writeConfigDocument(values);
  return services::writeConfigDocument({{ConfigService::kLiveVersionKey, std::string(engine::appVersion())}});
}
}  // namespace

bool ConfigService::start(const std::string& host, int port, const std::filesystem::path& file,
                          const HttpLimits& limits) {
  if (!file.empty()) {
    std::string error;
    if (!file_.load(file, error)) {
      log_.error("config: " + file.string() + " is refused: " + error);
      return false;
    }
  }
  http_.setConfig(servedDocument(file_.values(), !file_.path().empty()));
  return http_.start(host, port, limits);
}

void ConfigService::poll() {
  const auto now = std::chrono::steady_clock::now();
  if (now < nextLook_) return;
  nextLook_ = now + kReloadInterval;
  if (!file_.reload()) return;
  http_.setConfig(servedDocument(file_.values(), !file_.path().empty()));
  // Said only once it is true, so whoever waits for the line finds the new values served.
  log_.info("config: " + file_.path().string() + " changed, " + std::to_string(file_.values().size()) +
            " values now served");
}

}  // namespace server
