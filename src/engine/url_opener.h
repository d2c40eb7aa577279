#pragma once
// Opening a web address (a store page, a social page) with whatever the
// platform offers. Each world has one opener: a recording one until a program
// installs another, so tests and headless runs open nothing and can read
// what would have been opened.

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Log;
class World;

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual void open(const std::string& url) = 0;
};

// The desktop form: hands the address to xdg-open as its one argument (no
// shell ever sees it), or logs it when no xdg-open is on the search path.
class DesktopUrlOpener : public UrlOpener {
 public:
  static constexpr const char* kProgram = "xdg-open";

  // `searchPath` is a colon-separated folder list; by default $PATH.
  explicit DesktopUrlOpener(Log& log);
  DesktopUrlOpener(Log& log, std::string searchPath);
  ~DesktopUrlOpener() override;
  void open(const std::string& url) override;

  // The program that open() would run, or "" when there is none.
  std::string findProgram() const;

 private:
  void reapFinished();
  Log& log_;
  std::string searchPath_;
  std::vector<pid_t> running_;
};

class RecordingUrlOpener : public UrlOpener {
 public:
  void open(const std::string& url) override { opened.push_back(url); }
  std::vector<std::string> opened;
};

UrlOpener& urlOpener(World& world);
void installUrlOpener(World& world, std::unique_ptr<UrlOpener> opener);

}  // namespace engine
