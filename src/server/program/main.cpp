// torvane-server: the room server on a UDP port.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>

#include "engine/log.h"
#include "server/config_service.h"
#include "server/enet_server.h"
#include "net/server/server_core.h"

namespace {

// Set by the signal handler; the only thing a handler may safely touch.
volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"torvane-server: rooms, properties, calls and state streams for Torvane Clash peers"};
  uint16_t port = 27015;
  std::string host = "0.0.0.0";
  size_t maxConnections = 4000;
  uint32_t tickMs = server::EnetServer::kDefaultTickMs;
  int httpPort = server::ConfigService::kDefaultPort;
  std::string configFile;
  app.add_option("--port", port, "UDP port to listen on (0: any free port)")->capture_default_str();
  app.add_option("--host", host, "Address to bind")->capture_default_str();
  app.add_option("--max-connections", maxConnections, "Connections served at once")->capture_default_str();
  app.add_option("--tick-ms", tickMs, "Milliseconds between the server's sends (more: fewer datagrams, more delay)")
      ->capture_default_str()
      ->check(CLI::Range(1u, 100u));
  app.add_option("--http-port", httpPort, "TCP port of the remote configuration (0: any free port)")
      ->capture_default_str()
      ->check(CLI::Range(0, 65535));
  app.add_option("--config", configFile, "Remote configuration: a JSON object of text values, reloaded when it changes");
  CLI11_PARSE(app, argc, argv);

  engine::Log log;
  log.echoTo(stdout, "[server] ");
  log.setCapacity(1000);  // the lines are on stdout; memory keeps only the latest
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  server::ServerCore core(log);
  server::EnetServer enet(core, log);
  server::ConfigService config(log);
  if (!config.start(host, httpPort, configFile)) return 1;
  if (!enet.start(host, port, maxConnections, core.limits().maxPacketBytes)) return 1;

  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
  while (!stopRequested) {
    enet.serviceTick(tickMs);
    config.poll();
  }

  log.info("shutting down");
  enet.shutdown(500);
  core.tick(enet.now());
  log.info("stopped");
  return 0;
}
