#include "app/headless_run.h"

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/autopilot.h"
#include "app/match_table.h"
#include "combat/player.h"
#include "connection/game_manager.h"
#include "content/scenes.h"
#include "engine/trace.h"
#include "engine/world.h"
#include "net/loopback.h"
#include "net/network.h"
#include "progression/upgrade_manager.h"
#include "server/server_core.h"

namespace app {

namespace {
// A run without --seconds still ends, so scripts and tests never hang.
constexpr double kDefaultSeconds = 60;

struct Peer {
  std::unique_ptr<engine::World> world;
  engine::Ref<Autopilot> pilot;
  engine::Subscription joined;
};

std::filesystem::path prefsPathFor(const Options& options, int index) {
  std::filesystem::path base = options.prefsFile.empty() ? engine::Prefs::defaultPath()
                                                         : std::filesystem::path(options.prefsFile);
  if (options.peers <= 1) return base;
  // Every peer of a multi-peer run is its own device with its own store.
  return base.parent_path() / (base.stem().string() + "-peer" + std::to_string(index + 1) + base.extension().string());
}

void unlockEverything(engine::Prefs& prefs) {
  for (std::string_view entry : progression::upgradeManager::upgradeList)
    if (!prefs.hasKey(std::string(entry))) prefs.setInt(std::string(entry), progression::upgradeManager::kUnlocked);
}

bool applyServerSetting(const std::string& server, engine::Prefs& prefs, engine::Log& log) {
  size_t colon = server.rfind(':');
  std::string host = colon == std::string::npos ? server : server.substr(0, colon);
  int port = net::kDefaultServerPort;
  if (colon != std::string::npos) {
    try {
      port = std::stoi(server.substr(colon + 1));
    } catch (...) {
      port = -1;
    }
  }
  if (host.empty() || port <= 0 || port > 65535) {
    log.error("--server wants HOST:PORT, got: " + server);
    return false;
  }
  prefs.setString("VRK_serverAddress", host);
  prefs.setInt("VRK_serverPort", port);
  return true;
}

bool seated(engine::World& world) {
  engine::World::Scope scope(world);
  auto* gm = connection::GameManager::GetInstance();
  return gm && gm->localPlayer && gm->localPlayer->assembled;
}
}  // namespace

int runHeadless(const Options& options, std::FILE* out) {
  engine::Log serverLog;
  std::unique_ptr<server::ServerCore> core;
  std::unique_ptr<net::LoopbackNetwork> loopback;
  if (options.peers > 1) {
    serverLog.echoTo(out, "[server] ");
    core = std::make_unique<server::ServerCore>(serverLog, server::Limits{}, options.seed);
    loopback = std::make_unique<net::LoopbackNetwork>(*core);
  }
  std::shared_ptr<std::FILE> trace;
  if (!options.traceFile.empty()) {
    trace.reset(std::fopen(options.traceFile.c_str(), "w"), [](std::FILE* f) { if (f) std::fclose(f); });
    if (!trace) {
      std::fprintf(stderr, "torvane: cannot write the trace file %s\n", options.traceFile.c_str());
      return 2;
    }
  }

  std::vector<Peer> peers(static_cast<size_t>(options.peers));
  for (int i = 0; i < options.peers; ++i) {
    Peer& peer = peers[static_cast<size_t>(i)];
    peer.world = std::make_unique<engine::World>(options.seed + static_cast<uint64_t>(i));
    engine::World& world = *peer.world;
    engine::World::Scope scope(world);
    world.label = "peer " + std::to_string(i + 1);
    world.log().echoTo(out, "[" + world.label + "] ");
    engine::Prefs prefs(prefsPathFor(options, i));
    prefs.load(world.log());
    if (options.unlockAll) unlockEverything(prefs);
    if (!options.server.empty() && !applyServerSetting(options.server, prefs, world.log())) return 2;
    world.setPrefs(std::move(prefs));
    auto& network = world.system<net::Network>();
    if (loopback) network.setTransportFactory([&](const std::string&, uint16_t) { return loopback->makeClient(); });
    if (trace) world.statics<engine::Trace>().open(trace);
    peer.joined = network.roomJoined.subscribe([&world, &network] {
      world.statics<engine::Trace>().peer = network.client().localPeer();
    });
    content::registerContent(world);
    world.log().info("headless run: seed " + std::to_string(options.seed + static_cast<uint64_t>(i)));
    world.loadSceneNow(content::kMenuScene);
    engine::GameObject& pilot = world.createObject("Autopilot");
    world.dontDestroyOnLoad(pilot);
    peer.pilot = engine::Ref<Autopilot>(pilot.addComponent<Autopilot>());
    peer.pilot->allowedToPlay = i == 0;  // the others join one after another
  }

  double seconds = options.seconds > 0 ? options.seconds : kDefaultSeconds;
  engine::World& first = *peers.front().world;
  // Against a real server the frames keep to the wall clock, so that the
  // handshake, the other processes and their timers meet this peer's time.
  const bool paced = !options.server.empty();
  const auto started = std::chrono::steady_clock::now();
  while (first.time().timeExact() + 1e-9 < seconds) {
    if (paced)
      std::this_thread::sleep_until(started + std::chrono::duration<double>(first.time().timeExact()));
    if (loopback) loopback->step(kHeadlessFrame);
    for (size_t i = 0; i < peers.size(); ++i) {
      if (i > 0 && peers[i].pilot && !peers[i].pilot->allowedToPlay && seated(*peers[i - 1].world))
        peers[i].pilot->allowedToPlay = true;
      peers[i].world->step(kHeadlessFrame);
    }
  }

  for (Peer& peer : peers) {
    engine::World& world = *peer.world;
    world.prefs().save(&world.log());
    char summary[160];
    std::snprintf(summary, sizeof summary, "run ended: %d frames, %.3f s of game time, scene %s",
                  world.time().frameCount(), world.time().timeExact(), world.activeSceneName().c_str());
    world.log().info(summary);
  }
  printMatchTable(first, out);
  return 0;
}

}  // namespace app
