/*
 * Chains one shard's parts together and runs them on its own thread. The ENet host hands traffic
 * to the meter, the meter to the relay, and the relay is built on the front door if this shard has
 * one, otherwise on the core. The calls go bind(), start(), stop(), join(). Room changes come back
 * through the watcher methods and are passed to the shared directory.
 */
#include "server/shard.h"

#include <chrono>

namespace server {

namespace {

net::PacketServer& entry(ServerCore& core, std::unique_ptr<FrontDoor>& front) {
  return front ? static_cast<net::PacketServer&>(*front) : core;
}

}  // namespace

// Each layer keeps hold of ones built before it, so the members' order in the class matters. The
// parameter is moved from first, hence settings_ in the later initializers.
Shard::Shard(ShardSettings settings, ShardShared shared)
    : settings_(std::move(settings)),
      shared_(shared),
      core_(log_, settings_.limits, settings_.seed),
      front_(settings_.front ? std::make_unique<FrontDoor>(core_, shared.directory, shared.shards, settings_.serverId,
                                                           settings_.index)
                             : nullptr),
      relay_(entry(core_, front_), core_),
      meter_(relay_, shared.metrics, static_cast<int>(settings_.index)),
      enet_(meter_, log_) {
  log_.setCapacity(1000);
  core_.setRoomWatcher(this);
  if (shared_.addressQuota) core_.shareAddressQuota(shared_.addressQuota);
  // Spreads the host seeds of shards with neighbouring seeds: seed 1 starts its hosts at 1000004,
  // seed 2 at 2000007.
  hostSeed_ = settings_.seed * 1000003u;
  if (shared_.hosts) core_.setHosting([this] { askForHost(); });
}

// On the shard's thread: a link for the new host world, which connects
// through it from its own thread.
void Shard::askForHost() {
  auto link = std::make_shared<HostLink>();
  relay_.attach(link);
  shared_.hosts->host(std::move(link), ++hostSeed_);
}

Shard::~Shard() {
  // The thread uses the members, so it must have ended before they are destroyed.
  stop(0);
  join();
}

bool Shard::bind() {
  const Limits& limits = core_.limits();
  enet_.setSendQueueCap(limits.maxSendQueueBytes);
  enet_.setSendWindowMs(settings_.sendWindowMs);
  const bool ok = enet_.start(settings_.host, settings_.port, settings_.peerSlots, limits.maxPacketBytes,
                              limits.maxConnectionsPerAddress);
  if (ok) shared_.shards.setPort(settings_.index, enet_.port());
  // No thread is draining the log yet, so the reason for a failed bind is printed from here.
  shared_.printer.drain(log_, static_cast<int>(settings_.index));
  return ok;
}

void Shard::start() {
  // Stamped before the thread exists, so a check made before the first pass ends does not report
  // the shard as not started.
  shared_.health.beat(settings_.index);
  thread_ = std::thread([this] { run(); });
}

void Shard::stop(uint32_t goodbyeMs) {
  // Stored before the flag, so a thread that sees stop_ also sees this wait.
  goodbyeMs_ = goodbyeMs;
  stop_ = true;
}

void Shard::join() {
  if (thread_.joinable()) thread_.join();
}

void Shard::run() {
  using Clock = std::chrono::steady_clock;
  const int index = static_cast<int>(settings_.index);
  while (!stop_) {
    // The pass's own work, not the wait for traffic, is what the histogram shows.
    const Clock::duration work = enet_.serviceTick(settings_.tickMs);
    meter_.passDone(std::chrono::duration<double>(work).count());
    meter_.setLoad(core_.roomCount(), core_.connectionCount());
    shared_.health.beat(settings_.index);
    shared_.printer.drain(log_, index);
  }
  core_.shutdown();
  enet_.shutdown(goodbyeMs_);
  core_.tick(enet_.now());
  // Prints what was logged while shutting down, as the loop no longer does.
  shared_.printer.drain(log_, index);
}

void Shard::roomChanged(const Room& room) {
  RoomListing l;
  l.room = room.name();
  l.server = settings_.serverId;
  l.host = settings_.publicHost;
  l.port = enet_.port();
  // With 8 seats and 3 peers this lists 5.
  l.freeSeats = room.full() ? 0 : static_cast<int>(room.options().maxPeers) - static_cast<int>(room.peers().size());
  // Offered as a random join would find it here: a room without a scene yet,
  // or closed, takes nobody at random.
  l.open = room.options().visible && room.options().open && !room.closed() && room.sceneIndex() >= 0;
  shared_.directory.publish(std::move(l));
}

void Shard::roomRemoved(const std::string& name) { shared_.directory.withdraw(name); }

}  // namespace server
