/*
 * Computes estimates as a value with a standard error, both NaN until the data can support them,
 * so an early return means "unknown" and not zero. Means and rates come from raw units;
 * differences and weighted sums combine such results by adding variances, which holds only when
 * the estimates are independent.
 */
#include "sim/statistics.h"

#include <algorithm>

namespace sim {

Estimate meanOf(const std::vector<double>& values) {
  Estimate e;
  const auto n = static_cast<double>(values.size());
  if (values.empty()) return e;
  double sum = 0;
  for (double v : values) sum += v;
  e.value = sum / n;
  if (values.size() < 2) return e;
  double squares = 0;
  for (double v : values) squares += (v - e.value) * (v - e.value);
  // For 2, 4 and 6 the squares sum to 8, so se = sqrt(8 / 2 / 3), about 1.15.
  e.se = std::sqrt(squares / (n - 1) / n);
  return e;
}

// Var(R) ≈ Σ (eᵢ − R mᵢ)² / (n (n − 1) m̄²): the usual ratio-estimator variance,
// so a unit watched longer weighs more, as it does in the rate itself.
Estimate rateOf(const std::vector<Exposure>& units) {
  Estimate e;
  double events = 0, minutes = 0;
  for (const Exposure& u : units) {
    events += u.events;
    minutes += u.minutes;
  }
  if (minutes <= 0) return e;
  e.value = events / minutes;
  if (units.size() < 2) return e;
  const auto n = static_cast<double>(units.size());
  const double meanMinutes = minutes / n;
  double residuals = 0;
  for (const Exposure& u : units) residuals += (u.events - e.value * u.minutes) * (u.events - e.value * u.minutes);
  e.se = std::sqrt(residuals / (n * (n - 1))) / meanMinutes;
  return e;
}

Estimate difference(const Estimate& a, const Estimate& b) {
  Estimate e;
  if (!a.known() || !b.known()) return e;
  e.value = a.value - b.value;
  // A NaN se on either side carries through, leaving a value without an interval.
  e.se = std::sqrt(a.se * a.se + b.se * b.se);
  return e;
}

Estimate weightedSum(const std::vector<std::pair<double, Estimate>>& terms) {
  Estimate e;
  if (terms.empty()) return e;
  double value = 0, variance = 0;
  for (const auto& [weight, term] : terms) {
    // One unknown term makes the whole sum unknown, even at weight 0.
    if (!term.known()) return e;
    value += weight * term.value;
    variance += weight * weight * term.se * term.se;
  }
  e.value = value;
  e.se = std::sqrt(variance);
  return e;
}

double quantile(std::vector<double> values, double q) {
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  std::sort(values.begin(), values.end());
  // For 10, 20, 30, 40 and q = 0.5, at is 1.5, so the result lies halfway between 20 and 30: 25.
  // At q = 1 the clamp on above keeps the index inside.
  const double at = q * static_cast<double>(values.size() - 1);
  const auto below = static_cast<size_t>(std::floor(at));
  const size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (at - static_cast<double>(below)) * (values[above] - values[below]);
}

}  // namespace sim
