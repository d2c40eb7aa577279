/*
 * Turns the command line into the settings of one run. CLI11 fills the fields and checks some
 * ranges, then the address is split into host and port and the thread count is worked out from the
 * rooms. Bad arguments end in an empty optional, with the reason already printed.
 */
#include "load/load_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>

namespace load {

std::optional<LoadOptions> parseOptions(int argc, char** argv) {
  CLI::App app{"torvane-load: rooms of simulated peers against a torvane-server, with delivery and latency figures"};
  LoadOptions o;
  std::string server = o.host + ":" + std::to_string(o.port);
  std::string state = "full";
  app.add_option("--server", server, "HOST:PORT of the server's front port")->capture_default_str();
  app.add_option("--rooms", o.rooms, "Rooms of 12 peers")->capture_default_str()->check(CLI::Range(1, 5000));
  app.add_option("--seconds", o.seconds, "Seconds measured")->capture_default_str()->check(CLI::Range(1.0, 86400.0));
  app.add_option("--warmup", o.warmup, "Seconds of traffic before measuring")->capture_default_str();
  app.add_option("--threads", o.threads, "Client threads (0: one per 100 rooms)")->capture_default_str();
  app.add_option("--state", state, "State updates: full (as the game sends them) or packed (quantised)")
      ->capture_default_str()
      ->check(CLI::IsMember({"full", "packed"}));
  app.add_option("--http-port", o.httpPort, "The server's HTTP port, for its CPU and memory (0: do not ask)")
      ->capture_default_str();
  app.add_option("--server-pid", o.serverPid, "Read the server's CPU and memory from /proc (a server without /metrics)");
  app.add_option("--report-every", o.reportEvery, "Seconds between progress lines (0: none)")->capture_default_str();
  app.add_flag("--json", o.json, "Print one JSON object instead of text");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // A request for help also arrives as a ParseError; exit() prints the help or the error text.
    app.exit(e);
    return std::nullopt;
  }
  // Splits at the last colon, so a host that itself holds colons stays whole: ::1:27015 gives ::1
  // and 27015.
  const size_t colon = server.rfind(':');
  if (colon == std::string::npos || colon == 0) {
    std::fprintf(stderr, "--server wants HOST:PORT, not %s\n", server.c_str());
    return std::nullopt;
  }
  o.host = server.substr(0, colon);
  const int port = std::atoi(server.c_str() + colon + 1);
  // atoi gives 0 for text that is not a number, so that is turned away here as well.
  if (port <= 0 || port > 65535) {
    std::fprintf(stderr, "--server: bad port in %s\n", server.c_str());
    return std::nullopt;
  }
  o.port = static_cast<uint16_t>(port);
  o.packedState = state == "packed";
  // Division rounded up: 250 rooms need (250 + 99) / 100 = 3 threads.
  const int needed = (o.rooms + kRoomsPerThread - 1) / kRoomsPerThread;
  // A request can raise the count but not lower it: 1 thread asked for 250 rooms becomes 3.
  o.threads = std::max(o.threads, needed);
  // No more threads than rooms, so each gets at least one: 8 threads for 5 rooms become 5.
  o.threads = std::min(o.threads, o.rooms);
  return o;
}

}  // namespace load
