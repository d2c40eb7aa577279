#pragma once
// Starts the desktop's helper programs (a notifier, a URL opener) by path,
// with each argument passed on its own: no shell ever reads the text, so a
// title or an address can never run as a command.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services {

class ProgramLauncher {
 public:
  // Looks for programs in the folders of `searchPath` (colon-separated); by default $PATH.
  explicit ProgramLauncher(std::string searchPath = currentSearchPath());
  ~ProgramLauncher();
  ProgramLauncher(ProgramLauncher&&) = default;
  ProgramLauncher& operator=(ProgramLauncher&&) = default;

  static std::string currentSearchPath();

  // The full path of an executable file of that name on the search path.
  std::optional<std::filesystem::path> find(std::string_view name) const;
  // Starts the program without waiting for it; false when it could not start.
  bool launch(const std::filesystem::path& program, const std::vector<std::string>& args);
  // Collects children that have ended, so none lingers as a zombie.
  void reap();

 private:
  std::string searchPath_;
  std::vector<pid_t> children_;
};

}  // namespace services
