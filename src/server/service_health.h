#pragma once
// Whether every shard is still servicing: each shard's loop stamps its slot
// after every pass, and the health check calls a shard stuck when its stamp
// is older than the allowed gap.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace server {

class ServiceHealth {
 public:
  // A pass takes a few milliseconds; a second without one is a stuck loop.
  static constexpr std::chrono::milliseconds kMaxGap{1000};

  explicit ServiceHealth(size_t shards);

  // Called by shard `i`'s loop after every pass.
  void beat(size_t shard);
  // Called when the process stops accepting: health turns bad at once.
  void stopping() { stopping_ = true; }

  struct Report {
    bool healthy = false;
    std::string text;  // one line per shard and per other check
  };
  // Another part the server needs (the shared directory), asked at every
  // check from the HTTP port's thread. Before the port starts.
  void addCheck(std::function<Report()> check) { checks_.push_back(std::move(check)); }
  Report check() const;
  size_t shards() const { return count_; }

 private:
  static int64_t nowMs();
  size_t count_;
  std::unique_ptr<std::atomic<int64_t>[]> beats_;  // steady-clock milliseconds; 0: not started
  std::atomic<bool> stopping_{false};
  std::vector<std::function<Report()>> checks_;
};

}  // namespace server
