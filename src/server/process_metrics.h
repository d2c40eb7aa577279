#pragma once
// The process's own figures in the names Prometheus gives them everywhere:
// process_cpu_seconds_total and process_resident_memory_bytes.

namespace server {

class MetricsRegistry;

void addProcessMetrics(MetricsRegistry& metrics);

// Resident memory of this process in bytes (0 if it cannot be read).
double residentBytes();
double cpuSeconds();

}  // namespace server
