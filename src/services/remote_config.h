#pragma once
// The remote configuration, as the client sees it: text values by key,
// fetched over HTTP on a worker thread. The answer is handed to the game on
// the main thread, at the start of a frame, with where the values came from.
// The last fresh answer is kept in a file beside the stored preferences, so
// a later session without a connection still has it.

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "engine/event.h"
#include "engine/world.h"
#include "services/config_document.h"

namespace services {

// Where a completed fetch's values came from; the numbers are the game's.
enum class ConfigOrigin { Default = 0, Cached = 1, Remote = 2 };

// A room server also serves the configuration, on this port.
constexpr int kConfigHttpPort = 27016;
// The address of the configuration a room server on `host` serves.
std::string configAddressOn(const std::string& host);

class RemoteConfig : public engine::WorldSystem {
 public:
  static constexpr double kTimeoutSeconds = 5;
  static constexpr const char* kCacheFileName = "remote-config.json";

  explicit RemoteConfig(engine::World& world);
  ~RemoteConfig() override;

  // Starts a fetch from `url` unless one is under way; that one's completion answers both.
  void fetch(const std::string& url);
  bool fetching() const { return static_cast<bool>(job_); }
  // Raised on the main thread when a fetch completes.
  engine::Event<ConfigOrigin> fetchCompleted;

  // A value of the last completed fetch; `fallback` when absent.
  std::string getString(const std::string& key, const std::string& fallback = {}) const;
  ConfigOrigin origin() const { return origin_; }

  // Blocks until the running fetch has its answer, at most `seconds`; the
  // completion itself still comes with the next frame. For shutdown and tests.
  bool waitForAnswer(double seconds);
  // How long a fetch may take, connecting and reading each.
  double timeoutSeconds = kTimeoutSeconds;
  // Runs on a fixed frame time (headless, tests) wait for each answer at the
  // start of the next frame, so it lands in the same frame on every run.
  bool answerInNextFrame = false;

  void beforeFrame() override;

 private:
  struct Job;
  void complete(Job& job);
  std::string cacheFile() const;

  engine::World& world_;
  std::shared_ptr<Job> job_;
  std::thread worker_;
  int askedInFrame_ = 0;
  ConfigValues values_;
  ConfigOrigin origin_ = ConfigOrigin::Default;
};

}  // namespace services
