/*
 * Hands an address to the desktop's opener program; when that cannot be found or launched, logs
 * the address and returns false.
 */
#include "services/url_opener.h"

namespace services {

DesktopUrlOpener::DesktopUrlOpener(engine::Log& log, ProgramLauncher launcher)
    : log_(log), launcher_(std::move(launcher)) {}

bool DesktopUrlOpener::open(const std::string& url) {
  if (auto opener = launcher_.find(kOpener); opener && launcher_.launch(*opener, {url})) return true;
  log_.info("url: no opener on this desktop for " + url);
  return false;
}

}  // namespace services
