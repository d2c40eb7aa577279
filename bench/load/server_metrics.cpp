/*
 * Takes one reading of a server's CPU time and memory, either from the Prometheus text it serves
 * over HTTP or from the kernel's stat line for its pid. CPU time is a running total on both
 * routes, so a load figure needs the difference of two readings.
 */
#include "load/server_metrics.h"

#include <httplib.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace load {

std::optional<double> sampleValue(const std::string& text, const std::string& name) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // The space must follow the name at once, so a longer name with the same beginning does not
    // match, and a labelled sample matches only when its braces are part of the name.
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == ' ') {
      return std::strtod(line.c_str() + name.size() + 1, nullptr);
    }
  }
  return std::nullopt;
}

std::optional<ServerSample> readProcessSample(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return std::nullopt;
  // Fields after the command name, which is in parentheses and may hold spaces.
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::string field;
  double utime = 0, stime = 0, rssPages = 0;
  // Counting starts at 3 because the cut removed pid and name: "7 (a b) S 1" leaves S as field 3.
  for (int i = 3; rest >> field; ++i) {
    if (i == 14) utime = std::strtod(field.c_str(), nullptr);
    if (i == 15) stime = std::strtod(field.c_str(), nullptr);
    if (i == 24) rssPages = std::strtod(field.c_str(), nullptr);
  }
  // Times are in clock ticks: 250 at 100 a second make 2.5 s.
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  return ServerSample{(utime + stime) / tick, rssPages * static_cast<double>(sysconf(_SC_PAGESIZE)), 0.0};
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
  // Only these two are required; absent heap figures fall back to 0 and -1.
  if (!cpu || !rss) return std::nullopt;
  return ServerSample{*cpu, *rss, sampleValue(res->body, "torvane_heap_in_use_bytes").value_or(0.0),
                      sampleValue(res->body, "torvane_memory_per_room_bytes{measure=\"heap\"}").value_or(-1.0)};
}

}  // namespace load
