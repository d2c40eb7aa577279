#include "app/hosted_server.h"

#include <enet/enet.h>
#include <httplib.h>
#include <sys/socket.h>

#include "net/enet_support.h"

namespace app {

HostedServer::HostedServer(std::FILE* out, uint64_t seed) : out_(out), core_(log_, server::Limits{}, seed), enet_(core_, log_) {
  log_.setCapacity(1000);  // the lines are echoed; memory keeps only the latest
}

HostedServer::~HostedServer() {
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
  enet_.shutdown(kGoodbyeMs);
}

// Binding is the test: a port that some other program holds cannot be bound,
// and two games started at once cannot both take it.
bool HostedServer::serveIfFree(uint16_t port) {
  if (serving()) return port == enet_.port();
  if (!net::startEnet()) return false;
  enet_time_get();  // ENet's clock starts here, on this thread, before the server's thread reads it
  if (!enet_.start("0.0.0.0", port, kMaxConnections, core_.limits().maxPacketBytes)) return false;
  if (out_) log_.echoTo(out_, "[host] ");
  log_.info("no room server held port " + std::to_string(port) +
            " on this machine: this game serves it for its network (torvane --no-host turns this off)");
  thread_ = std::thread([this] {
    while (!stop_) enet_.serviceTick(kTickMs);
  });
  return true;
}

// Only SO_REUSEADDR: the library's default also shares the port with a
// server that already listens there, so a held port would never show.
bool HostedServer::serveConfigIfFree(int port) {
  if (servingConfig_) return port == 0 || port == config_.port();
  // The operations port binds without port sharing, so a port another game holds is seen as taken.
  // Said nowhere: whether another game got the port first must not change a seeded run's log.
  servingConfig_ = config_.start("0.0.0.0", port, {});
  return servingConfig_;
}

}  // namespace app
