/*
 * Keeps named metrics grouped into families, one series per label set, and renders them as
 * Prometheus text. Registration and rendering take the registry's mutex, while updates go straight
 * to atomics through the references handed out earlier. Families, series and metrics are each held
 * by pointer, so those references stay valid as the vectors grow.
 */
#include "server/metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace server {

namespace {

// Digits are accepted anywhere but in first place: p99 passes, 99p does not. Colons are allowed in
// metric names but not in label names.
bool validName(const std::string& name, bool allowColon) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (allowColon && c == ':');
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

// Label values escape backslash, quote and newline; help texts only the first and last.
std::string escaped(const std::string& text, bool quote) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '"' && quote) out += "\\\"";
    else out += c;
  }
  return out;
}

std::string number(double v) {
  // printf would write these as nan and inf, so the format's own spellings are given by hand.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  char buf[32];
  // Seventeen significant digits let any double be read back exactly, at the price of 0.1 showing
  // as 0.10000000000000001.
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// The extra pair is how a histogram line gets its le label after the series' own. Its value is not
// escaped, so it must be plain text such as a number. With no labels at all the result is empty,
// without braces.
std::string labelText(const MetricLabels& labels, const char* extraKey = nullptr, const std::string& extra = {}) {
  if (labels.empty() && !extraKey) return {};
  std::string out = "{";
  for (const auto& [key, value] : labels) {
    if (out.size() > 1) out += ',';
    out += key + "=\"" + escaped(value, true) + '"';
  }
  if (extraKey) {
    if (out.size() > 1) out += ',';
    out += std::string(extraKey) + "=\"" + extra + '"';
  }
  return out + "}";
}

}  // namespace

Histogram::Histogram(std::vector<double> upperBounds) : bounds_(std::move(upperBounds)) {
  // observe() searches by halves, so the bounds must be in ascending order whatever order the
  // caller gave.
  std::sort(bounds_.begin(), bounds_.end());
  buckets_ = std::make_unique<std::atomic<uint64_t>[]>(bounds_.size() + 1);
}

void Histogram::observe(double v) {
  // Finds the first bound not below v, so a value equal to a bound counts within it. With bounds 1
  // and 5, the values 1, 3 and 9 go to buckets 0, 1 and 2, the last being the overflow.
  const size_t i = static_cast<size_t>(std::lower_bound(bounds_.begin(), bounds_.end(), v) - bounds_.begin());
  buckets_[i].fetch_add(1, std::memory_order_relaxed);
  count_.fetch_add(1, std::memory_order_relaxed);
  sum_.fetch_add(v, std::memory_order_relaxed);
}

// Each bucket holds only its own observations, and the running total is made on reading, which
// keeps observe() to a single bucket update. An index past the overflow bucket gives the full
// total.
uint64_t Histogram::cumulative(size_t i) const {
  uint64_t total = 0;
  for (size_t k = 0; k <= i && k <= bounds_.size(); ++k) total += buckets_[k].load(std::memory_order_relaxed);
  return total;
}

// Finds or makes the series; the caller must already hold mutex_. The help text of the first
// request is kept for the family. Labels are compared in order, so the same pairs in another order
// make a separate series.
MetricsRegistry::Series& MetricsRegistry::series(const std::string& name, const std::string& help, Kind kind,
                                                 const MetricLabels& labels) {
  if (!validName(name, true)) throw std::logic_error("bad metric name " + name);
  for (const auto& [key, value] : labels) {
    // The le label is reserved because renderFamily() adds it to the buckets itself.
    if (!validName(key, false) || key.starts_with("__") || key == "le") throw std::logic_error("bad label " + key);
  }
  auto family = std::find_if(families_.begin(), families_.end(), [&](const auto& f) { return f->name == name; });
  if (family == families_.end()) {
    families_.push_back(std::make_unique<Family>(Family{name, help, kind, {}}));
    family = families_.end() - 1;
  }
  Family& f = **family;
  if (f.kind != kind) throw std::logic_error("metric " + name + " asked for as another kind");
  for (auto& s : f.series) {
    if (s->labels == labels) return *s;
  }
  f.series.push_back(std::make_unique<Series>(Series{labels, nullptr, nullptr, nullptr}));
  return *f.series.back();
}

Counter& MetricsRegistry::counter(const std::string& name, const std::string& help, const MetricLabels& labels) {
  std::lock_guard lock(mutex_);
  Series& s = series(name, help, Kind::Counter, labels);
  // A new series comes back with no metric in it. The kind check in series() ensures that only the
  // pointer matching the family's kind is ever filled.
  if (!s.counter) s.counter = std::make_unique<Counter>();
  return *s.counter;
}

Gauge& MetricsRegistry::gauge(const std::string& name, const std::string& help, const MetricLabels& labels) {
  std::lock_guard lock(mutex_);
  Series& s = series(name, help, Kind::Gauge, labels);
  if (!s.gauge) s.gauge = std::make_unique<Gauge>();
  return *s.gauge;
}

Histogram& MetricsRegistry::histogram(const std::string& name, const std::string& help,
                                      const std::vector<double>& upperBounds, const MetricLabels& labels) {
  std::lock_guard lock(mutex_);
  Series& s = series(name, help, Kind::Histogram, labels);
  // The bounds count only when the histogram is first made; later requests for the same series get
  // the existing one, whatever bounds they pass.
  if (!s.histogram) s.histogram = std::make_unique<Histogram>(upperBounds);
  return *s.histogram;
}

void MetricsRegistry::renderFamily(const Family& f, std::string& out) {
  // Indexed by the value of Kind, so the names must stay in the order of that enum.
  static constexpr const char* kKindNames[] = {"counter", "gauge", "histogram"};
  out += "# HELP " + f.name + " " + escaped(f.help, false) + "\n";
  out += "# TYPE " + f.name + " " + kKindNames[static_cast<int>(f.kind)] + "\n";
  for (const auto& s : f.series) {
    if (s->counter) out += f.name + labelText(s->labels) + " " + number(s->counter->value()) + "\n";
    if (s->gauge) out += f.name + labelText(s->labels) + " " + number(s->gauge->value()) + "\n";
    if (!s->histogram) continue;
    const Histogram& h = *s->histogram;
    // Values 1, 3 and 9 under bounds 1 and 5 print as 1 for le 1, 2 for le 5 and 3 for +Inf.
    for (size_t i = 0; i < h.upperBounds().size(); ++i) {
      out += f.name + "_bucket" + labelText(s->labels, "le", number(h.upperBounds()[i])) + " " +
             std::to_string(h.cumulative(i)) + "\n";
    }
    out += f.name + "_bucket" + labelText(s->labels, "le", "+Inf") + " " +
           std::to_string(h.cumulative(h.upperBounds().size())) + "\n";
    out += f.name + "_sum" + labelText(s->labels) + " " + number(h.sum()) + "\n";
    // The count from the buckets, so that it always equals the +Inf bucket.
    out += f.name + "_count" + labelText(s->labels) + " " + std::to_string(h.cumulative(h.upperBounds().size())) +
           "\n";
  }
}

void MetricsRegistry::addCollector(std::function<void()> collect) {
  std::lock_guard lock(mutex_);
  collectors_.push_back(std::move(collect));
}

std::string MetricsRegistry::render() const {
  // The collectors are copied and run with the lock released, because one that calls counter() or
  // gauge() takes the same mutex, which is not recursive. A collector added meanwhile first runs
  // at the next render.
  std::vector<std::function<void()>> collectors;
  {
    std::lock_guard lock(mutex_);
    collectors = collectors_;
  }
  for (const auto& collect : collectors) collect();
  std::lock_guard lock(mutex_);
  std::string out;
  for (const auto& f : families_) renderFamily(*f, out);
  return out;
}

}  // namespace server
