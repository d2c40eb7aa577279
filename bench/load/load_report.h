#pragma once
// The figures of one run, printed as text or as one JSON object.

#include <optional>
#include <string>

#include "load/load_options.h"
#include "load/load_worker.h"
#include "load/server_metrics.h"

namespace load {

struct LoadReport {
  int rooms = 0, peers = 0, threads = 0;
  double seconds = 0.0;
  WorkerCounts counts;        // every worker's, added up
  double clientCpuCores = 0.0;
  std::optional<ServerSample> serverBefore, serverStart, serverEnd;  // before connecting; the window's ends
};

std::string reportText(const LoadReport& r, const LoadOptions& o);
std::string reportJson(const LoadReport& r, const LoadOptions& o);

}  // namespace load
