#pragma once
// Delivery latencies in 10-microsecond buckets up to two seconds (anything
// later counts in the last one): percentiles without keeping every sample.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace load {

class LatencyHistogram {
 public:
  static constexpr double kBucketSeconds = 10e-6;
  static constexpr size_t kBuckets = 200000;

  LatencyHistogram() : counts_(kBuckets, 0) {}
  void add(double seconds);
  void merge(const LatencyHistogram& other);
  uint64_t count() const { return total_; }
  // The latency below which a share `p` of the samples lie, in seconds.
  double percentile(double p) const;

 private:
  std::vector<uint32_t> counts_;
  uint64_t total_ = 0;
};

}  // namespace load
