/*
 * Turns the raw counts of a load run into named figures and prints them as JSON or as aligned
 * text. Both printers go through figures, so they show the same keys in the same order, and a new
 * figure needs adding only there.
 */
#include "load/load_report.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace load {

namespace {

// A run that measured nothing gives 0 here rather than infinity or NaN.
double ratio(double a, double b) { return b > 0 ? a / b : 0.0; }

nlohmann::ordered_json figures(const LoadReport& r, const LoadOptions& o) {
  const WorkerCounts& c = r.counts;
  const double delivered = static_cast<double>(c.streamsReceived + c.callsReceived);
  const double expected = static_cast<double>(c.streamsExpected + c.callsExpected);
  nlohmann::ordered_json j;
  j["rooms"] = r.rooms;
  j["peers"] = r.peers;
  j["client_threads"] = r.threads;
  j["seconds"] = r.seconds;
  j["state"] = o.fullState ? "full" : "game";
  j["deliveries_per_s"] = ratio(delivered, r.seconds);
  // Streams and calls are pooled before dividing, so the commoner kind weighs more: 1045 received
  // of 1100 expected gives 0.95.
  j["delivered_fraction"] = ratio(delivered, expected);
  j["streams_delivered_fraction"] = ratio(static_cast<double>(c.streamsReceived), static_cast<double>(c.streamsExpected));
  j["calls_delivered_fraction"] = ratio(static_cast<double>(c.callsReceived), static_cast<double>(c.callsExpected));
  j["p50_ms"] = 1e3 * c.latency.percentile(0.50);
  j["p99_ms"] = 1e3 * c.latency.percentile(0.99);
  j["p999_ms"] = 1e3 * c.latency.percentile(0.999);
  j["unplanned_disconnects"] = c.unplannedDisconnects;
  j["client_cpu_cores"] = r.clientCpuCores;
  // Every datagram a client took in counts, acknowledgements alone too.
  j["deliveries_per_datagram"] = ratio(delivered, static_cast<double>(c.datagramsReceived));
  // Per peer and per second: 7200 datagrams over 12 peers and 20 s give 30.
  j["client_rx_datagrams_per_s"] = ratio(static_cast<double>(c.datagramsReceived), static_cast<double>(r.peers) * r.seconds);
  j["bytes_per_state_update"] = ratio(static_cast<double>(c.streamBytes), static_cast<double>(c.streamsReceived));
  // ENet counts UDP payloads; each datagram also carries the IP and UDP headers.
  const double perPeerSecond = static_cast<double>(r.peers) * r.seconds;
  j["client_rx_bytes_per_s"] = ratio(static_cast<double>(c.wireBytesReceived), perPeerSecond);
  // Adds 28 bytes a datagram, 20 for an IPv4 header and 8 for UDP: 10 datagrams with 1000 bytes
  // become 1280.
  j["client_rx_wire_bytes_per_s"] =
      ratio(static_cast<double>(c.wireBytesReceived) + 28.0 * static_cast<double>(c.datagramsReceived), perPeerSecond);
  if (r.serverStart && r.serverEnd) {
    // CPU seconds spent over the window's length: 30 s used in 20 s is 1.5 cores. Both samples are
    // needed, otherwise all the server's keys are left out.
    j["server_cpu_cores"] = ratio(r.serverEnd->cpuSeconds - r.serverStart->cpuSeconds, r.seconds);
    j["server_rss_bytes"] = r.serverEnd->residentBytes;
    if (r.serverEnd->heapPerRoom >= 0) j["server_reported_heap_bytes_per_room"] = r.serverEnd->heapPerRoom;
    if (r.serverBefore) {
      // Growth since before the clients connected, shared among the rooms. This divides directly,
      // without the zero check in ratio, so it relies on r.rooms being nonzero.
      j["server_bytes_per_room"] = (r.serverEnd->residentBytes - r.serverBefore->residentBytes) / r.rooms;
      j["server_heap_bytes_per_room"] = (r.serverEnd->heapBytes - r.serverBefore->heapBytes) / r.rooms;
    }
  }
  return j;
}

}  // namespace

std::string reportJson(const LoadReport& r, const LoadOptions& o) { return figures(r, o).dump(); }

std::string reportText(const LoadReport& r, const LoadOptions& o) {
  const auto j = figures(r, o);
  std::string out;
  char line[160];
  for (const auto& [key, value] : j.items()) {
    // Floats get four decimals; everything else goes through dump, so integers stay whole and
    // strings keep their JSON quotes.
    if (value.is_number_float()) std::snprintf(line, sizeof line, "%-28s %.4f\n", key.c_str(), value.get<double>());
    else std::snprintf(line, sizeof line, "%-28s %s\n", key.c_str(), value.dump().c_str());
    out += line;
  }
  return out;
}

}  // namespace load
