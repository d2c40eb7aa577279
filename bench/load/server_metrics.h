#pragma once
// The server's own figures, read from its /metrics: CPU seconds and resident
// memory of the whole process.

#include <optional>
#include <string>

namespace load {

struct ServerSample {
  double cpuSeconds = 0.0;
  double residentBytes = 0.0;
  double heapBytes = 0.0;  // allocated and in use
  double heapPerRoom = -1.0;  // the server's own torvane_memory_per_room_bytes (heap); -1: not reported
};

// Nothing when the server has no HTTP port or does not answer within a second.
std::optional<ServerSample> readServerSample(const std::string& host, int httpPort);

// The same read from /proc for a server on this machine without /metrics
// (an older build, as a reference); nothing if the process is gone.
std::optional<ServerSample> readProcessSample(int pid);

// One unlabelled sample's value from Prometheus text; nothing when absent.
std::optional<double> sampleValue(const std::string& text, const std::string& name);

}  // namespace load
