#pragma once
// Estimates with 95 % confidence intervals by the normal approximation:
// a mean from its sample standard deviation, a rate (events per minute over
// units watched for different times) as a ratio estimate with its
// linearised variance, and sums and differences of independent estimates.
// An estimate from fewer than two units has a value but no interval.

#include <cmath>
#include <limits>
#include <vector>

namespace sim {

constexpr double kZ95 = 1.959963984540054;  // two-sided 95 % quantile of the normal distribution

struct Estimate {
  double value = std::numeric_limits<double>::quiet_NaN();
  double se = std::numeric_limits<double>::quiet_NaN();  // standard error

  bool known() const { return !std::isnan(value); }
  bool hasInterval() const { return known() && !std::isnan(se); }
  double low() const { return value - kZ95 * se; }
  double high() const { return value + kZ95 * se; }
};

// One unit's share of a rate: how many events in how many minutes.
struct Exposure {
  double events = 0;
  double minutes = 0;
};

Estimate meanOf(const std::vector<double>& values);
// Σ events / Σ minutes; unknown when no time was watched.
Estimate rateOf(const std::vector<Exposure>& units);
Estimate difference(const Estimate& a, const Estimate& b);
// Σ weight × estimate, the estimates independent.
Estimate weightedSum(const std::vector<std::pair<double, Estimate>>& terms);
// Linear interpolation between order statistics (the usual sample quantile);
// q in [0, 1]. The values need not be sorted. NaN for no values.
double quantile(std::vector<double> values, double q);

}  // namespace sim
