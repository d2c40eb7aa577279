#pragma once
// The remote configuration service of the room server: the config file (if
// one is named) served at GET /config on the HTTP port, and served anew
// whenever the file changes to something valid.

#include <chrono>
#include <filesystem>
#include <string>

#include "engine/log.h"
#include "server/config_file.h"
#include "server/http_service.h"

namespace server {

class ConfigService {
 public:
  static constexpr int kDefaultPort = 27016;
  // How often the file is looked at for changes.
  static constexpr std::chrono::milliseconds kReloadInterval{250};

  explicit ConfigService(engine::Log& log) : log_(log), file_(log), http_(log) {}

  // Reads `file` (none: an empty configuration) and starts the HTTP port.
  // False after saying why in the log: a bad file or a taken port.
  bool start(const std::string& host, int port, const std::filesystem::path& file, const HttpLimits& limits = {});
  // Called from the server's main loop; looks at the file now and then.
  void poll();
  int port() const { return http_.port(); }
  // The HTTP port, for the routes of other services (before start()).
  HttpService& http() { return http_; }

 private:
  engine::Log& log_;
  ConfigFile file_;
  HttpService http_;
  std::chrono::steady_clock::time_point nextLook_{};
};

}  // namespace server
