/*
 * Opens links by starting a separate program found on the search path, and keeps one opener per
 * world. open() does not wait for the program; it stores the process id in running_, and
 * reapFinished collects ended children at the next open() or on destruction. A missing program or
 * a failed start is only logged.
 */
#include "engine/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/log.h"
#include "engine/world.h"

extern char** environ;

namespace engine {

namespace {
struct Installed {
  std::unique_ptr<UrlOpener> opener;
};

std::string pathFromEnvironment() {
  const char* path = std::getenv("PATH");
  return path ? path : "";
}
}  // namespace

DesktopUrlOpener::DesktopUrlOpener(Log& log) : DesktopUrlOpener(log, pathFromEnvironment()) {}

DesktopUrlOpener::DesktopUrlOpener(Log& log, std::string searchPath)
    : log_(log), searchPath_(std::move(searchPath)) {}

// Children still running are left to finish on their own; only finished ones are collected.
DesktopUrlOpener::~DesktopUrlOpener() { reapFinished(); }

std::string DesktopUrlOpener::findProgram() const {
  size_t start = 0;
  while (start <= searchPath_.size()) {
    size_t end = searchPath_.find(':', start);
    if (end == std::string::npos) end = searchPath_.size();
    std::string folder = searchPath_.substr(start, end - start);
    // Empty entries, as in a::b, are skipped rather than read as the current directory.
    if (!folder.empty()) {
      std::string candidate = folder + "/" + kProgram;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return "";
}

void DesktopUrlOpener::open(const std::string& url) {
  reapFinished();
  const std::string program = findProgram();
  if (program.empty()) {
    log_.info(std::string("No ") + kProgram + " to open a link with; the link: " + url);
    return;
  }
  // The address goes to the program as one argument, so nothing in it can
  // become a command of its own.
  std::string name = kProgram;
  std::string argument = url;
  char* argv[] = {name.data(), argument.data(), nullptr};
  pid_t child = 0;
  // posix_spawn returns the error number itself and need not set errno.
  const int error = ::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ);
  if (error != 0) {
    log_.warning("Could not start " + program + " to open " + url + ": " + std::strerror(error));
    return;
  }
  running_.push_back(child);
  log_.info("Opening " + url + " with " + program);
}

void DesktopUrlOpener::reapFinished() {
  std::erase_if(running_, [](pid_t child) {
    int status = 0;
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    // waitpid gives 0 while the child runs, which keeps it listed. ECHILD means it is no longer
    // ours to collect, so it is dropped too.
    return done == child || (done < 0 && errno == ECHILD);
  });
}

UrlOpener& urlOpener(World& world) {
  // Until an opener is installed, the first call creates a recording one.
  auto& installed = world.statics<Installed>().opener;
  if (!installed) installed = std::make_unique<RecordingUrlOpener>();
  return *installed;
}

// Destroys the previous opener, so a reference from urlOpener() must not be kept across this call.
void installUrlOpener(World& world, std::unique_ptr<UrlOpener> opener) {
  world.statics<Installed>().opener = std::move(opener);
}

}  // namespace engine
