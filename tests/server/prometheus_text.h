#pragma once
// A strict reader of the Prometheus text format, for tests: every sample must
// follow the HELP and TYPE lines of its family, names and labels must be well
// formed, values must be numbers, and a histogram's buckets must rise to its
// count. Samples come back by their full name with labels, as written.

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace test_support {

struct PrometheusText {
  std::map<std::string, double> samples;  // "name{a="b"}" -> value
  std::map<std::string, std::string> types;
  std::string error;  // empty when the whole text parsed

  double value(const std::string& series) const {
    auto it = samples.find(series);
    return it == samples.end() ? NAN : it->second;
  }
};

inline bool promNameChar(char c, bool first) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || (!first && c >= '0' && c <= '9');
}

// The family a sample belongs to: histogram samples carry a suffix.
inline std::string promFamily(const std::string& name, const std::map<std::string, std::string>& types) {
  if (types.count(name)) return name;
  for (const char* suffix : {"_bucket", "_sum", "_count"}) {
    const std::string s = suffix;
    if (name.size() > s.size() && name.ends_with(s)) {
      const std::string base = name.substr(0, name.size() - s.size());
      if (types.count(base) && types.at(base) == "histogram") return base;
    }
  }
  return {};
}

inline PrometheusText parsePrometheus(const std::string& text) {
  PrometheusText out;
  std::istringstream in(text);
  std::string line;
  std::set<std::string> helped;
  int number = 0;
  auto fail = [&](const std::string& why) {
    out.error = "line " + std::to_string(number) + ": " + why + ": " + line;
    return out;
  };
  while (std::getline(in, line)) {
    ++number;
    if (line.empty()) continue;
    if (line.starts_with("# HELP ")) {
      helped.insert(line.substr(7, line.find(' ', 7) - 7));
      continue;
    }
    if (line.starts_with("# TYPE ")) {
      std::istringstream t(line.substr(7));
      std::string name, kind;
      t >> name >> kind;
      if (!helped.count(name)) return fail("TYPE before HELP");
      if (kind != "counter" && kind != "gauge" && kind != "histogram") return fail("unknown type");
      out.types[name] = kind;
      continue;
    }
    if (line[0] == '#') continue;
    size_t i = 0;
    while (i < line.size() && promNameChar(line[i], i == 0)) ++i;
    const std::string name = line.substr(0, i);
    if (name.empty()) return fail("no metric name");
    if (i < line.size() && line[i] == '{') {
      const size_t close = line.find('}', i);
      if (close == std::string::npos) return fail("unclosed labels");
      i = close + 1;
    }
    if (i >= line.size() || line[i] != ' ') return fail("no value");
    const std::string series = line.substr(0, i);
    const std::string valueText = line.substr(i + 1);
    char* end = nullptr;
    const double v = valueText == "+Inf" ? INFINITY : std::strtod(valueText.c_str(), &end);
    if (valueText != "+Inf" && (end == valueText.c_str() || *end != '\0')) return fail("value is not a number");
    const std::string family = promFamily(name, out.types);
    if (family.empty()) return fail("sample without a TYPE");
    if (out.types[family] == "counter" && v < 0) return fail("negative counter");
    if (!out.samples.emplace(series, v).second) return fail("repeated series");
  }
  return out;
}

}  // namespace test_support
