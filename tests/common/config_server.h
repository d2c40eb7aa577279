#pragma once
// A real torvane-server for tests of the remote configuration: its own
// config file in a scratch folder and free ports (tests run in parallel).

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/child_process.h"
#include "common/scratch_folder.h"

namespace test_support {

// Replaces the file by rename, so the server never reads half of it.
inline void writeFileWhole(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::path temp = file;
  temp += ".new";
  writeBytes(temp, bytes);
  std::filesystem::rename(temp, file);
}

class ConfigServer {
 public:
  static constexpr const char* kServingLine = "http: serving /config on 127.0.0.1:";

  // Starts the server with `config` as its file (none when empty).
  ConfigServer(const std::string& serverBin, const std::filesystem::path& config)
      : process_(arguments(serverBin, config)) {
    if (auto line = process_.waitFor(kServingLine, 10)) port_ = std::stoi(line->substr(line->rfind(':') + 1));
  }
  bool ready() const { return port_ > 0; }
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/config"; }
  Child& process() { return process_; }

 private:
  static std::vector<std::string> arguments(const std::string& serverBin, const std::filesystem::path& config) {
    std::vector<std::string> args{serverBin, "--host", "127.0.0.1", "--port", "0", "--http-port", "0"};
    if (!config.empty()) {
      args.push_back("--config");
      args.push_back(config.string());
    }
    return args;
  }
  Child process_;
  int port_ = 0;
};

}  // namespace test_support
