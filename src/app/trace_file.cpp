#include "app/trace_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace app {

bool makeFolderFor(const std::string& path, std::string& error) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code made;
  if (!folder.empty()) std::filesystem::create_directories(folder, made);
  if (!made) return true;
  error = "cannot make the folder " + folder.string() + " (" + made.message() + ")";
  return false;
}

std::shared_ptr<std::FILE> openTraceFile(const std::string& path, std::string& error) {
  if (!makeFolderFor(path, error)) return nullptr;
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) {
    error = std::strerror(errno);
    return nullptr;
  }
  // A line at a time, so that a run cut short keeps every event it saw.
  std::setvbuf(file, nullptr, _IOLBF, 0);
  return std::shared_ptr<std::FILE>(file, [](std::FILE* f) { std::fclose(f); });
}

}  // namespace app
