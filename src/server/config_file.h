#pragma once
// The server's remote configuration file: a JSON object of text keys and
// text values. It is read at start, where a bad file is refused, and looked
// at again while the server runs; a change that makes it bad is reported
// once and the last good values stay in force.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/log.h"
#include "services/config_document.h"

namespace server {

class ConfigFile {
 public:
  explicit ConfigFile(engine::Log& log) : log_(log) {}

  // Reads the file. False, with the reason in `error`, when it cannot be used.
  bool load(const std::filesystem::path& file, std::string& error);
  // Reads the file again; true when it changed and its new values are in force.
  bool reload();

  const services::ConfigValues& values() const { return values_; }
  const std::filesystem::path& path() const { return file_; }

 private:

  engine::Log& log_;
  std::filesystem::path file_;
  services::ConfigValues values_;
  // The bytes last looked at, good or bad (none: the file could not be
  // read), so that one change is judged and reported once.
  std::optional<std::string> lastSeen_;
};

}  // namespace server
