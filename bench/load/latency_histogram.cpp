/*
 * Adds samples to fixed slots at constant cost, and finds a percentile by summing the slots
 * upwards until the wanted rank is reached.
 */
#include "load/latency_histogram.h"

#include <algorithm>
#include <cmath>

namespace load {

void LatencyHistogram::add(double seconds) {
  const double slot = std::max(0.0, seconds) / kBucketSeconds;
  // 25 us falls in slot 2; 2.5 s would be slot 250000 and is held to 199999.
  const size_t i = std::min(kBuckets - 1, static_cast<size_t>(slot));
  ++counts_[i];
  ++total_;
}

void LatencyHistogram::merge(const LatencyHistogram& other) {
  for (size_t i = 0; i < kBuckets; ++i) counts_[i] += other.counts_[i];
  total_ += other.total_;
}

double LatencyHistogram::percentile(double p) const {
  if (total_ == 0) return 0.0;
  const auto rank = static_cast<uint64_t>(std::ceil(p * static_cast<double>(total_)));
  uint64_t seen = 0;
  for (size_t i = 0; i < kBuckets; ++i) {
    seen += counts_[i];
    // Answers with the slot's middle. A rank of at least 1 keeps p = 0 from stopping at an empty
    // first slot.
    if (seen >= std::max<uint64_t>(rank, 1)) return (static_cast<double>(i) + 0.5) * kBucketSeconds;
  }
  return static_cast<double>(kBuckets) * kBucketSeconds;
}

}  // namespace load
