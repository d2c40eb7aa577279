#include "services/url_opener.h"

#include <algorithm>
#include <cctype>

namespace services {

namespace {
// "http://" or "https://" followed by something, in any case.
bool isWebAddress(const std::string& url) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (url.size() <= scheme.size()) continue;
    bool same = std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
      return a == std::tolower(static_cast<unsigned char>(b));
    });
    if (same) return true;
  }
  return false;
}
}  // namespace

DesktopUrlOpener::DesktopUrlOpener(engine::Log& log, ProgramLauncher launcher)
    : log_(log), launcher_(std::move(launcher)) {}

// Only web pages: another scheme could start a program or read a file, and
// a leading dash would reach the opener as one of its options.
bool DesktopUrlOpener::open(const std::string& url) {
  if (!isWebAddress(url)) {
    log_.warning("url: not a web address, not opened: " + url);
    return false;
  }
  if (auto opener = launcher_.find(kOpener); opener && launcher_.launch(*opener, {url})) return true;
  log_.info("url: no opener on this desktop for " + url);
  return false;
}

}  // namespace services
