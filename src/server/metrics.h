#pragma once
// Counters, gauges and histograms that the shards update without a lock and
// the HTTP port reads out in the Prometheus text format. A metric is made
// once (under the registry's lock) and then lives as long as the registry, so
// the service loops keep plain references to theirs.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace server {

using MetricLabels = std::vector<std::pair<std::string, std::string>>;

// Only ever goes up; fractional amounts (CPU seconds) are fine.
class Counter {
 public:
  void add(double n = 1.0) {
    if (n > 0) value_.fetch_add(n, std::memory_order_relaxed);
  }
  double value() const { return value_.load(std::memory_order_relaxed); }

 private:
  std::atomic<double> value_{0.0};
};

class Gauge {
 public:
  void set(double v) { value_.store(v, std::memory_order_relaxed); }
  double value() const { return value_.load(std::memory_order_relaxed); }

 private:
  std::atomic<double> value_{0.0};
};

// Cumulative buckets by upper bound, as Prometheus counts them.
class Histogram {
 public:
  explicit Histogram(std::vector<double> upperBounds);
  void observe(double v);
  const std::vector<double>& upperBounds() const { return bounds_; }
  // Observations at or below bound i (the last: all of them).
  uint64_t cumulative(size_t i) const;
  uint64_t count() const { return count_.load(std::memory_order_relaxed); }
  double sum() const { return sum_.load(std::memory_order_relaxed); }

 private:
  std::vector<double> bounds_;
  std::unique_ptr<std::atomic<uint64_t>[]> buckets_;  // one per bound, plus the overflow
  std::atomic<uint64_t> count_{0};
  std::atomic<double> sum_{0.0};
};

class MetricsRegistry {
 public:
  // The same name and labels give the same metric. A name may hold only one
  // kind of metric; asking for another kind under it is a programming error
  // and throws std::logic_error, as does a name Prometheus would not accept.
  Counter& counter(const std::string& name, const std::string& help, const MetricLabels& labels = {});
  Gauge& gauge(const std::string& name, const std::string& help, const MetricLabels& labels = {});
  Histogram& histogram(const std::string& name, const std::string& help, const std::vector<double>& upperBounds,
                       const MetricLabels& labels = {});

  // Everything, in the text exposition format (version 0.0.4). The
  // collectors run first, so values that are read rather than counted
  // (memory, CPU) are fresh.
  std::string render() const;
  void addCollector(std::function<void()> collect);

  static constexpr const char* kContentType = "text/plain; version=0.0.4; charset=utf-8";

 private:
  enum class Kind { Counter, Gauge, Histogram };
  struct Series {
    MetricLabels labels;
    std::unique_ptr<Counter> counter;
    std::unique_ptr<Gauge> gauge;
    std::unique_ptr<Histogram> histogram;
  };
  struct Family {
    std::string name, help;
    Kind kind;
    std::vector<std::unique_ptr<Series>> series;
  };
  Series& series(const std::string& name, const std::string& help, Kind kind, const MetricLabels& labels);
  static void renderFamily(const Family& f, std::string& out);

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Family>> families_;
  std::vector<std::function<void()>> collectors_;
};

}  // namespace server
