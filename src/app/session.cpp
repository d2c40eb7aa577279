#include "app/session.h"

#include <limits>

#include "app/option_values.h"
#include "combat/player.h"
#include "connection/keys.h"
#include "connection/game_manager.h"
#include "connection/network_manager.h"
#include "connection/net_access.h"
#include "connection/room_door.h"
#include "content/scenes.h"
#include "engine/trace.h"
#include "net/enet_client.h"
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

// For this run only, unless the player asks to keep them: a trial of the
// whole catalogue must not turn every later run into an online one.
void unlockEverything(engine::Prefs& prefs, bool keep) {
  for (std::string_view name : progression::upgradeManager::upgradeList) {
    const std::string entry(name);
    if (prefs.hasKey(entry)) continue;
    if (keep)
      prefs.setInt(entry, progression::upgradeManager::kUnlocked);
    else
      prefs.setForThisRun(entry, progression::upgradeManager::kUnlocked);
  }
}

// The run's server stands in for the stored one; the stored setting stays.
bool applyServerSetting(const std::string& server, engine::Prefs& prefs, engine::Log& log) {
  std::string error;
  std::optional<ServerAddress> address = readServerAddress(server, error);
  if (!address) {
    log.error("--server " + server + ": " + error);
    return false;
  }
  prefs.setForThisRun(connection::PrefsKeys::serverAddress, address->host);
  prefs.setForThisRun(connection::PrefsKeys::serverPort, address->port);
  return true;
}

std::string storedServerOf(engine::World& world) {
  const connection::ServerSetting server = connection::storedServer(world.prefs());
  return server.host + ":" + std::to_string(server.port);
}

// Online play needs as many unlocks as Play asks for; with fewer, the run
// plays offline and says so, instead of leaving the player to wonder.
// `what` is the flag the player is left without: "--server HOST:PORT is not used".
// False when the peer has the unlocks for online play after all.
bool noteOfflinePlay(engine::World& world, const std::string& what) {
  using progression::upgradeManager;
  const int unlocked = upgradeManager::populateUpgradePool(true);
  if (upgradeManager::unlocksOnlinePlay(unlocked)) return false;
  world.log().warning(what + ": this run plays offline, as " + std::to_string(unlocked) +
                      " catalogue entries are unlocked and online play needs " +
                      std::to_string(upgradeManager::kOnlineUnlocks) + " (--unlock-all unlocks every entry)");
  return true;
}
}  // namespace

Session::Session(SessionOptions options) : options_(std::move(options)) {
  if (options_.peers > 1 && options_.server.empty()) {
    if (options_.log) serverLog_.echoTo(options_.log, "[server] ");
    core_ = std::make_unique<server::ServerCore>(serverLog_, server::Limits{}, options_.seed);
    loopback_ = std::make_unique<net::LoopbackNetwork>(*core_, options_.loopback);
  }
  // Before the menu's version gate asks for it, which it does at once.
  if (options_.hostWhenAbsent) {
    hosted_ = std::make_unique<HostedServer>(options_.log, options_.seed);
    hosted_->serveConfigIfFree(services::kConfigHttpPort);
  }
  peers_.resize(static_cast<size_t>(std::max(options_.peers, 1)));
  for (size_t i = 0; i < peers_.size() && ready_; ++i) makePeer(i);
}

// A peer that goes offline though the run named a server, or ran several
// peers to meet in one room, says why; for several peers once a run.
void Session::noteOffline(Peer& peer) {
  peer.notedOffline = true;
  engine::World::Scope scope(*peer.world);
  if (!options_.server.empty()) {
    noteOfflinePlay(*peer.world, "--server " + options_.server + " is not used");
  } else if (loopback_ && !notedSeparateMatches_) {
    notedSeparateMatches_ = noteOfflinePlay(
        *peer.world, "--peers " + std::to_string(options_.peers) + ": the peers do not meet in one room, each plays its own match against bots");
  }
}

Session::~Session() {
  // Peers go before the network that carries them, and before the server they may be playing on.
  for (Peer& p : peers_) p.world.reset();
  hosted_.reset();
}

void Session::makePeer(size_t index) {
  Peer& peer = peers_[index];
  peer.world = std::make_unique<engine::World>(options_.seed + index);
  engine::World& world = *peer.world;
  engine::World::Scope scope(world);
  world.drawIdentityFromSeed(options_.namesFromSeed);
  world.label = "peer " + std::to_string(index + 1);
  if (options_.log) world.log().echoTo(options_.log, "[" + world.label + "] ");
  engine::Prefs prefs = options_.prefsFile.empty() ? engine::Prefs() : engine::Prefs(prefsPathFor(options_, index));
  prefs.load(world.log());
  if (options_.unlockAll) unlockEverything(prefs, options_.keepUnlocks);
  if (!options_.server.empty() && !applyServerSetting(options_.server, prefs, world.log())) ready_ = false;
  world.setPrefs(std::move(prefs));
  auto& network = world.system<net::Network>();
  peer.outcome = std::make_unique<MatchOutcome>(world, loopback_ ? std::string() : storedServerOf(world));
  if (loopback_)
    network.setTransportFactory([this](const std::string&, uint16_t) { return loopback_->makeClient(); });
  else
    network.setTransportFactory(
        [this](const std::string& host, uint16_t port) { return connectOverTheNetwork(host, port); });
  if (options_.trace) world.statics<engine::Trace>().open(options_.trace);
  world.statics<engine::Trace>().client = static_cast<int>(index);
  if (options_.traceListener && index == 0) world.statics<engine::Trace>().listen(options_.traceListener);
  // Before the game hears of the room, so its first trace lines carry the peer's number.
  auto learnPeerNumber = [&world, &network] { world.statics<engine::Trace>().peer = network.client().localPeer(); };
  peer.created = network.events().roomCreated.subscribe(learnPeerNumber);
  peer.joined = network.events().roomJoined.subscribe(learnPeerNumber);
  // Where this peer's view of a room ends, so that a reader of the trace
  // knows it missed what came after (a dead human back on the menu).
  peer.left = network.events().roomLeft.subscribe([&world] { engine::trace(world, "out", {{"why", "left the room"}}); });
  peer.lost = network.events().disconnected.subscribe(
      [&world](const std::string& reason) { engine::trace(world, "out", {{"why", reason}}); });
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
  if (options_.firstPeerHosts && index == 0 && loopback_) {
    if (auto* manager = connection::NetworkManagerCustom::GetInstance()) manager->seatLocalPeer = false;
    connection::NetworkManagerCustom::StartMatch(connection::NetworkMode::Online, true);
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

std::unique_ptr<net::ClientTransport> Session::connectOverTheNetwork(const std::string& host, uint16_t port) {
  if (options_.hostWhenAbsent && host == connection::kDefaultServerAddress) {
    if (!hosted_) hosted_ = std::make_unique<HostedServer>(options_.log, options_.seed);
    hosted_->serveIfFree(port);
  }
  return std::make_unique<net::EnetClientTransport>(host, port);
}

// A peer without a pilot that holds its room: it seats nobody for itself,
// so the next peer's turn comes once the room is there.
bool Session::hosting(size_t index) {
  if (!alive(index) || peers_[index].pilot) return false;
  engine::World::Scope scope(*peers_[index].world);
  return connection::room().inRoom();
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
    // The one before it is seated, or will never be: this peer's turn.
    if (options_.joinInTurn && i > 0 && p.pilot && !p.pilot->allowedToPlay &&
        (!alive(i - 1) || hosting(i - 1) || seated(i - 1) || peers_[i - 1].outcome->failed()))
      p.pilot->allowedToPlay = true;
    p.world->step(frame);
    if (!p.outcome->seated() && seated(i)) p.outcome->noteSeated();
    p.positions.afterStep(*p.world);
    if (!p.notedOffline && p.world->system<net::Network>().client().isOffline()) noteOffline(p);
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
  peers_[index].outcome.reset();
  peers_[index].pilot.reset();
  peers_[index].joined.reset();
  peers_[index].left.reset();
  peers_[index].lost.reset();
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
