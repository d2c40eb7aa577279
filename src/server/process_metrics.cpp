#include "server/process_metrics.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "server/metrics.h"

namespace server {

double residentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0.0;
  long pages = 0, resident = 0;
  const int got = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return got == 2 ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) : 0.0;
}

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

void addProcessMetrics(MetricsRegistry& metrics) {
  Counter& cpu = metrics.counter("process_cpu_seconds_total", "User and system CPU time of the process, in seconds");
  Gauge& rss = metrics.gauge("process_resident_memory_bytes", "Resident memory of the process, in bytes");
  // What is allocated and in use, without what the allocator keeps for later.
  Gauge& heap = metrics.gauge("torvane_heap_in_use_bytes", "Heap bytes allocated and not freed");
  // The counter takes the growth since the last reading; renders may come from several HTTP threads.
  auto state = std::make_shared<std::pair<std::mutex, double>>();
  metrics.addCollector([&cpu, &rss, &heap, state] {
    std::lock_guard lock(state->first);
    const double now = cpuSeconds();
    cpu.add(now - state->second);
    state->second = now;
    rss.set(residentBytes());
    heap.set(static_cast<double>(mallinfo2().uordblks));
  });
}

}  // namespace server
