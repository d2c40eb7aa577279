/*
 * Feeds CPU time, memory and memory per room into the metrics registry. Each add function
 * registers its gauges and counters once, then leaves a collector that refreshes their values when
 * it is run. The per-room figures depend on a baseline taken at registration and on the room
 * gauges, which are set elsewhere and only read here.
 */
#include "server/process_metrics.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/metrics.h"

namespace server {

double residentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0.0;
  long pages = 0, resident = 0;
  const int got = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  // The second field of statm counts pages, so 2560 resident pages of 4096 bytes give 10485760
  // bytes.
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
    // The stored reading starts at zero, so the first collection adds all CPU time used since the
    // process started. Readings of 2.0 and then 2.5 seconds add 2.0 and then 0.5.
    cpu.add(now - state->second);
    state->second = now;
    rss.set(residentBytes());
    heap.set(static_cast<double>(mallinfo2().uordblks));
  });
}

void addRoomMemoryMetrics(MetricsRegistry& metrics, size_t shards) {
  std::vector<Gauge*> rooms;
  for (size_t i = 0; i < shards; ++i)
    rooms.push_back(&metrics.gauge("torvane_rooms", "Rooms held", {{"shard", std::to_string(i)}}));
  const char* help = "Memory grown since the server began serving, per room held";
  Gauge& heap = metrics.gauge("torvane_memory_per_room_bytes", help, {{"measure", "heap"}});
  Gauge& resident = metrics.gauge("torvane_memory_per_room_bytes", help, {{"measure", "resident"}});
  const double heapBefore = static_cast<double>(mallinfo2().uordblks), residentBefore = residentBytes();
  metrics.addCollector([rooms, &heap, &resident, heapBefore, residentBefore] {
    double held = 0.0;
    for (const Gauge* g : rooms) held += g->value();
    // With no rooms held the figure is 0 instead of a division by zero. Growth of 50 MB over 100
    // rooms gives 500 kB per room.
    heap.set(held > 0 ? (static_cast<double>(mallinfo2().uordblks) - heapBefore) / held : 0.0);
    resident.set(held > 0 ? (residentBytes() - residentBefore) / held : 0.0);
  });
}

}  // namespace server
