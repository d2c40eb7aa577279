/*
 * Reads the whole file as bytes, parses them, and replaces the values in force only once parsing
 * has succeeded. load sets the path that reload depends on, and both record the bytes they saw.
 */
#include "server/config_file.h"

#include <fstream>
#include <iterator>

namespace server {

namespace {
std::optional<std::string> readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

bool ConfigFile::load(const std::filesystem::path& file, std::string& error) {
  file_ = file;
  lastSeen_ = readBytes(file_);
  if (!lastSeen_) {
    error = "cannot be read";
    return false;
  }
  auto values = services::parseConfigDocument(*lastSeen_, error);
  if (!values) return false;
  values_ = std::move(*values);
  log_.info("config: " + file_.string() + " read, " + std::to_string(values_.size()) + " values");
  return true;
}

bool ConfigFile::reload() {
  if (file_.empty()) return false;
  std::optional<std::string> bytes = readBytes(file_);
  // Two failed reads also compare equal, so a file that stays unreadable is logged once.
  if (bytes == lastSeen_) return false;
  // Recorded before parsing, so the same bad content is not parsed and reported on every call.
  lastSeen_ = bytes;
  if (!bytes) {
    log_.error("config: " + file_.string() + " cannot be read; keeping the last good values");
    return false;
  }
  std::string error;
  auto values = services::parseConfigDocument(*bytes, error);
  if (!values) {
    log_.error("config: " + file_.string() + " is not valid (" + error + "); keeping the last good values");
    return false;
  }
  // New bytes can hold the same values, as after a change of spacing; that is no change to
  // callers.
  if (*values == values_) return false;
  values_ = std::move(*values);
  return true;
}

}  // namespace server
