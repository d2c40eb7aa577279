#include "load/server_metrics.h"

#include <httplib.h>

#include <cstdlib>
#include <sstream>

namespace load {

std::optional<double> sampleValue(const std::string& text, const std::string& name) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == ' ') {
      return std::strtod(line.c_str() + name.size() + 1, nullptr);
    }
  }
  return std::nullopt;
}

std::optional<ServerSample> readServerSample(const std::string& host, int httpPort) {
  if (httpPort <= 0) return std::nullopt;
  httplib::Client http(host, httpPort);
  http.set_connection_timeout(1, 0);
  http.set_read_timeout(1, 0);
  auto res = http.Get("/metrics");
  if (!res || res->status != 200) return std::nullopt;
  auto cpu = sampleValue(res->body, "process_cpu_seconds_total");
  auto rss = sampleValue(res->body, "process_resident_memory_bytes");
  if (!cpu || !rss) return std::nullopt;
  return ServerSample{*cpu, *rss, sampleValue(res->body, "torvane_heap_in_use_bytes").value_or(0.0)};
}

}  // namespace load
