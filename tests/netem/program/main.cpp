// torvane-netem: a seeded lossy UDP link on this machine, between real game
// clients and a real torvane-server (see tests/netem/README.md).
//
//   torvane-netem --server 127.0.0.1:27015 --port 27115 --net "latency=100,jitter=10,loss=0.05"
//
// prints one "netem: listening on 127.0.0.1:P -> H:S" line per route, runs
// until SIGINT or SIGTERM, then prints what it did to the datagrams and exits 0.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <string>

#include "netem/udp_proxy/link_text.h"
#include "netem/udp_proxy/udp_proxy.h"

namespace {

// The initial values are the defaults shown by --help. Ports are int and not uint16_t, so that a
// sum such as port + ports - 1 can exceed 65535 and be caught before it is narrowed.
struct Flags {
  std::string server = "127.0.0.1:27015";
  int port = 0;
  int ports = 1;
  std::string net;
  uint64_t seed = 1;
  int idleSeconds = 30;
};

// "HOST:PORT" with a loopback host; false if it is not one.
bool readServer(const std::string& text, std::string& host, uint16_t& port) {
  // Without a colon there is no port and the text is refused. An empty host gets past this point
  // but fails in loopbackAddress.
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  host = text.substr(0, colon);
  // std::stoi throws when there are no digits or the number does not fit an int; both count as a
  // bad address here.
  try {
    const int p = std::stoi(text.substr(colon + 1));
    if (p < 1 || p > 65535) return false;
    port = static_cast<uint16_t>(p);
  } catch (const std::exception&) {
    return false;
  }
  // Only the yes or no is wanted here. The proxy works out the address again for each route when
  // it opens.
  sockaddr_in unused{};
  return netem::loopbackAddress(host, port, unused);
}

// Everything received ends up as dropped, overflowed, delivered or failed, except what was still
// waiting when the proxy stopped. The casts make the arguments match %llu whatever the counters'
// own type.
void printCounts(const char* name, const netem::DirectionCounts& c) {
  std::printf("netem: %s: %llu received, %llu dropped, %llu overflowed, %llu delivered (%llu bytes), %llu failed\n",
              name,
              static_cast<unsigned long long>(c.received), static_cast<unsigned long long>(c.dropped),
              static_cast<unsigned long long>(c.overflowed), static_cast<unsigned long long>(c.delivered),
              static_cast<unsigned long long>(c.bytes), static_cast<unsigned long long>(c.failed));
}

}  // namespace

// Returns 0 after a stop by signal, 1 if the proxy cannot start and 2 for flag values refused
// below.
int main(int argc, char** argv) {
  CLI::App app{"torvane-netem: a seeded lossy UDP link between game clients and a room server on this machine"};
  Flags f;
  app.add_option("--server", f.server, "The room server's front port, HOST:PORT on a loopback address")
      ->capture_default_str();
  app.add_option("--port", f.port, "Port to listen on, on 127.0.0.1 (0: any free port)")
      ->capture_default_str()
      ->check(CLI::Range(0, 65535));
  app.add_option("--ports", f.ports,
                 "Routes: port + i goes to the server's port + i, one per shard (see tests/netem/README.md)")
      ->capture_default_str()
      ->check(CLI::Range(1, 256));
  app.add_option("--net", f.net, "The link: \"latency=MS,jitter=MS,loss=P\", each key maybe with up- or down-");
  app.add_option("--seed", f.seed, "Seeds the drops and the jitter")->capture_default_str();
  app.add_option("--idle-seconds", f.idleSeconds, "A client silent this long loses its upstream socket")
      ->capture_default_str()
      ->check(CLI::Range(1, 3600));
  // This macro returns from main on a parse error and after --help, so the code below sees only
  // values that passed their range checks.
  CLI11_PARSE(app, argc, argv);

  netem::ProxyOptions options;
  options.seed = f.seed;
  options.idleTimeout = std::chrono::seconds(f.idleSeconds);
  std::string error;
  // Without --net the link keeps the defaults of ProxyOptions.
  if (!f.net.empty()) {
    const std::optional<netem::Link> link = netem::readLink(f.net, error);
    if (!link) {
      std::fprintf(stderr, "torvane-netem: --net %s\n", error.c_str());
      return 2;
    }
    options.link = *link;
  }
  std::string host;
  uint16_t serverPort = 0;
  if (!readServer(f.server, host, serverPort)) {
    std::fprintf(stderr, "torvane-netem: --server wants HOST:PORT on a loopback address, got %s\n", f.server.c_str());
    return 2;
  }
  // Checked before the casts below, which would otherwise wrap: port 65535 with two routes would
  // need 65536. A single route may use port 0.
  if (f.ports > 1 && (f.port == 0 || f.port + f.ports - 1 > 65535 || serverPort + f.ports - 1 > 65535)) {
    std::fprintf(stderr, "torvane-netem: --ports %d wants a fixed --port with room for every route\n", f.ports);
    return 2;
  }
  for (int i = 0; i < f.ports; ++i) {
    netem::Route r;
    r.listenPort = static_cast<uint16_t>(f.port == 0 ? 0 : f.port + i);
    r.serverHost = host;
    r.serverPort = static_cast<uint16_t>(serverPort + i);
    options.routes.push_back(r);
  }

  // Blocked before the proxy's thread starts, so that only sigwait below takes them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // A new thread inherits the mask of the thread that creates it. If the signals were not blocked,
  // their default action would end the process before it could report.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  netem::UdpProxy proxy(options);
  if (!proxy.start(error)) {
    std::fprintf(stderr, "torvane-netem: %s\n", error.c_str());
    return 1;
  }
  // The address comes from the opened socket, so with --port 0 this shows the port that was really
  // given.
  for (size_t i = 0; i < options.routes.size(); ++i)
    std::printf("netem: listening on %s -> %s:%u\n", netem::describe(proxy.listenAddress(i)).c_str(), host.c_str(),
                static_cast<unsigned>(options.routes[i].serverPort));
  // For example, with the server at 27015 and the proxy at 27115, a client moved to the first
  // shard goes to 27016 and so past the proxy.
  if (f.ports > 1 && f.port != serverPort)
    std::printf("netem: warning: a client the server moves to a shard comes back to 127.0.0.1 at the server's own "
                "port + i; give the proxy the server's ports (the server on 127.0.0.2)\n");
  std::printf("netem: up: %s\nnetem: down: %s\nnetem: seed %llu\n", netem::describe(options.link.up).c_str(),
              netem::describe(options.link.down).c_str(), static_cast<unsigned long long>(f.seed));
  // Standard output into a pipe is buffered in full, and the program now sleeps until a signal. A
  // parent waiting for the listening line would otherwise see nothing.
  std::fflush(stdout);

  int signal = 0;
  // The signal is taken here as an ordinary return value and no handler runs, so the code after it
  // may print and join threads freely.
  sigwait(&stopSignals, &signal);
  // Stopping joins the proxy's thread, so the counts read next are final.
  proxy.stop();
  const netem::ProxyCounts counts = proxy.counts();
  std::printf("netem: stopped by signal %d; %llu clients\n", signal, static_cast<unsigned long long>(counts.clients));
  printCounts("up", counts.up);
  printCounts("down", counts.down);
  return 0;
}
