#pragma once
// Opening an address outside the game: a web page in the browser, or another
// application through its own address scheme.

#include <string>

#include "engine/log.h"
#include "services/program_launcher.h"

namespace services {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Whether the address was handed to something that can open it.
  virtual bool open(const std::string& url) = 0;
  virtual void poll() {}
};

// Hands a web address (http or https) to xdg-open, as one argument; without
// xdg-open it is logged. Addresses of other schemes are refused and logged.
class DesktopUrlOpener : public UrlOpener {
 public:
  static constexpr const char* kOpener = "xdg-open";
  explicit DesktopUrlOpener(engine::Log& log, ProgramLauncher launcher = ProgramLauncher());
  bool open(const std::string& url) override;
  void poll() override { launcher_.reap(); }

 private:
  engine::Log& log_;
  ProgramLauncher launcher_;
};

}  // namespace services
