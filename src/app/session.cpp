#include "app/session.h"

#include <limits>

#include "combat/player.h"
#include "connection/keys.h"
#include "connection/game_manager.h"
#include "connection/network_manager.h"
#include "content/scenes.h"
#include "engine/trace.h"
#include "net/network.h"
#include "progression/upgrade_manager.h"
#include "services/platform_services.h"
#include "services/remote_config.h"

namespace app {

namespace {
std::filesystem::path prefsPathFor(const SessionOptions& options, size_t index) {
  std::filesystem::path base(options.prefsFile);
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
  if (host.empty() || port <= 0 || port > std::numeric_limits<uint16_t>::max()) {
    log.error("--server wants HOST:PORT, got: " + server);
    return false;
  }
  prefs.setString(connection::PrefsKeys::serverAddress, host);
  prefs.setInt(connection::PrefsKeys::serverPort, port);
  return true;
}
}  // namespace

Session::Session(SessionOptions options) : options_(std::move(options)) {
  if (options_.peers > 1 && options_.server.empty()) {
    if (options_.log) serverLog_.echoTo(options_.log, "[server] ");
    core_ = std::make_unique<server::ServerCore>(serverLog_, server::Limits{}, options_.seed);
    loopback_ = std::make_unique<net::LoopbackNetwork>(*core_, options_.loopback);
  }
  peers_.resize(static_cast<size_t>(std::max(options_.peers, 1)));
  for (size_t i = 0; i < peers_.size() && ready_; ++i) makePeer(i);
}

Session::~Session() {
  // Peers go before the network that carries them.
  for (Peer& p : peers_) p.world.reset();
}

void Session::makePeer(size_t index) {
  Peer& peer = peers_[index];
  peer.world = std::make_unique<engine::World>(options_.seed + index);
  engine::World& world = *peer.world;
  engine::World::Scope scope(world);
  world.label = "peer " + std::to_string(index + 1);
  if (options_.log) world.log().echoTo(options_.log, "[" + world.label + "] ");
  engine::Prefs prefs = options_.prefsFile.empty() ? engine::Prefs() : engine::Prefs(prefsPathFor(options_, index));
  prefs.load(world.log());
  if (options_.unlockAll) unlockEverything(prefs);
  if (!options_.server.empty() && !applyServerSetting(options_.server, prefs, world.log())) ready_ = false;
  world.setPrefs(std::move(prefs));
  auto& network = world.system<net::Network>();
  if (loopback_) network.setTransportFactory([this](const std::string&, uint16_t) { return loopback_->makeClient(); });
  if (options_.trace) world.statics<engine::Trace>().open(options_.trace);
  if (options_.traceListener && index == 0) world.statics<engine::Trace>().listen(options_.traceListener);
  // Before the game hears of the room, so its first trace lines carry the peer's number.
  auto learnPeerNumber = [&world, &network] { world.statics<engine::Trace>().peer = network.client().localPeer(); };
  peer.created = network.events().roomCreated.subscribe(learnPeerNumber);
  peer.joined = network.events().roomJoined.subscribe(learnPeerNumber);
  // Device services only record, and each configuration answer lands in the
  // frame after it was asked, so a run with one seed is the same every time.
  world.system<services::PlatformServices>().installRecorders();
  world.system<services::RemoteConfig>().answerInNextFrame = true;
  content::registerContent(world);
  world.log().info("headless run: seed " + std::to_string(options_.seed + index));
  world.loadSceneNow(content::kMenuScene);
  if (options_.watchOnly) {
    watch(world);
    return;
  }
  engine::SceneObject& pilot = world.createObject("Autopilot");
  world.keepAcrossLoads(pilot);
  peer.pilot = engine::Ref<Autopilot>(pilot.addComponent<Autopilot>());
  peer.pilot->allowedToPlay = index == 0 || !options_.joinInTurn;
  peer.pilot->setPlan(options_.menu);
}

// Straight from the menu into an offline match, as its master and without a seat.
void Session::watch(engine::World& world) {
  auto* manager = connection::NetworkManagerCustom::GetInstance();
  if (!manager) {
    world.log().error("no connection object on the menu: nothing to watch");
    ready_ = false;
    return;
  }
  manager->seatLocalPeer = false;
  connection::NetworkManagerCustom::StartMatch(connection::NetworkMode::Offline);
}

bool Session::seated(size_t index) {
  if (!alive(index)) return false;
  engine::World::Scope scope(*peers_[index].world);
  auto* gm = connection::GameManager::GetInstance();
  return gm && gm->localPlayer && gm->localPlayer->assembled;
}

void Session::step(double frame) {
  std::vector<size_t> all;
  for (size_t i = 0; i < peers_.size(); ++i) all.push_back(i);
  stepOnly(all, frame);
}

void Session::stepOnly(const std::vector<size_t>& indices, double frame) {
  if (loopback_) loopback_->step(frame);
  for (size_t i : indices) {
    if (!alive(i)) continue;
    Peer& p = peers_[i];
    if (options_.joinInTurn && i > 0 && p.pilot && !p.pilot->allowedToPlay && (!alive(i - 1) || seated(i - 1)))
      p.pilot->allowedToPlay = true;
    p.world->step(frame);
  }
}

void Session::run(double seconds) {
  size_t clock = 0;
  while (clock < peers_.size() && !alive(clock)) ++clock;
  if (clock == peers_.size()) return;
  double end = peers_[clock].world->time().timeExact() + seconds;
  while (peers_[clock].world->time().timeExact() + 1e-9 < end) step();
}

void Session::removePeer(size_t index) {
  if (!alive(index)) return;
  peers_[index].pilot.reset();
  peers_[index].joined.reset();
  peers_[index].created.reset();
  peers_[index].world.reset();
}

std::string Session::refusal() const {
  for (const Peer& p : peers_)
    if (p.world && p.pilot && !p.pilot->refusal().empty()) return p.pilot->refusal();
  return "";
}

void Session::finishByBanking() {
  for (Peer& p : peers_)
    if (p.world && p.pilot) p.pilot->finishByBanking();
}

bool Session::finished() const {
  for (const Peer& p : peers_)
    if (p.world && p.pilot && !p.pilot->finished()) return false;
  return true;
}

void Session::saveAll() {
  for (Peer& p : peers_)
    if (p.world) p.world->prefs().save(&p.world->log());
}

}  // namespace app
