#pragma once
// The process's own figures in the names Prometheus gives them everywhere:
// process_cpu_seconds_total and process_resident_memory_bytes.

#include <cstddef>

namespace server {

class MetricsRegistry;

void addProcessMetrics(MetricsRegistry& metrics);
// Memory per room held: what the heap in use and the resident size grew by
// since this call (made before the shards serve anyone), over the rooms the
// shards hold together (their torvane_rooms gauges). A connection that holds
// no room is counted in too, so the figure is high while few rooms are held.
void addRoomMemoryMetrics(MetricsRegistry& metrics, size_t shards);

// Resident memory of this process in bytes (0 if it cannot be read).
double residentBytes();
double cpuSeconds();

}  // namespace server
