/*
 * Holds one steady-clock stamp per shard, written by the shards' loops and compared with the
 * present time when a report is asked for. One late shard, one failed extra check or a stop makes
 * the whole report unhealthy.
 */
#include "server/service_health.h"

namespace server {

ServiceHealth::ServiceHealth(size_t shards) : count_(shards), beats_(std::make_unique<std::atomic<int64_t>[]>(shards)) {}

int64_t ServiceHealth::nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void ServiceHealth::beat(size_t shard) {
  if (shard < count_) beats_[shard].store(nowMs(), std::memory_order_relaxed);
}

ServiceHealth::Report ServiceHealth::check() const {
  Report r;
  r.healthy = !stopping_.load();
  if (stopping_) r.text = "stopping\n";
  // Read once before the stamps, so a beat landing during the loop only makes the gap negative,
  // which passes.
  const int64_t now = nowMs();
  for (size_t i = 0; i < count_; ++i) {
    const int64_t beat = beats_[i].load(std::memory_order_relaxed);
    // A gap of exactly 1000 ms still passes; 1001 is stuck.
    const bool ok = beat != 0 && now - beat <= kMaxGap.count();
    r.healthy = r.healthy && ok;
    r.text += "shard " + std::to_string(i) + ": " +
              (beat == 0 ? std::string("not started") : ok ? std::string("servicing") : "stuck for " +
               std::to_string(now - beat) + " ms") + "\n";
  }
  for (const auto& check : checks_) {
    const Report part = check();
    r.healthy = r.healthy && part.healthy;
    r.text += part.text;
  }
  return r;
}

}  // namespace server
