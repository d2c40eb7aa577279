#include "connection/network_manager.h"

#include <algorithm>
#include <optional>

#include "bots/bot_override.h"
#include "combat/player.h"
#include "connection/game_manager.h"
#include "connection/connection_calls.h"
#include "connection/keys.h"
#include "connection/net_access.h"
#include "connection/player_extensions.h"
#include "connection/room_extensions.h"
#include "engine/trace.h"
#include "net/net_view.h"
#include "progression/upgrade_manager.h"

namespace connection {

namespace {
engine::World& peerWorld() { return engine::World::currentOrDie(); }
std::string storedNickname() { return peerWorld().prefs().getString(PrefsKeys::playerName); }
}  // namespace

NetworkManagerCustom* NetworkManagerCustom::GetInstance() {
  return peerWorld().statics<Statics>().instance.get();
}

engine::Event<>& NetworkManagerCustom::connectionFailedEvent() {
  return peerWorld().statics<Statics>().connectionFailedEvent;
}

// The first copy lives on across scene loads; a later one removes itself.
void NetworkManagerCustom::onWake() {
  auto& statics = world().statics<Statics>();
  if (statics.instance && statics.instance.get() != this) {
    world().destroy(sceneObject());
    return;
  }
  statics.instance = engine::Ref<NetworkManagerCustom>(this);
  world().keepAcrossLoads(sceneObject());
  auto* existing = sceneObject().component<net::NetView>();
  auto& view = existing ? *existing : sceneObject().addComponent<net::NetView>();
  view.setSceneViewId(kViewId);
  net::handle(view, connection_calls::kSpawnPrefab,
              [this](net::PeerRef peer, int32_t team) { spawnPrefab(peer.number, team); });
  subscribe();
}

void NetworkManagerCustom::onDestroyed() { subscriptions_.clear(); }

void NetworkManagerCustom::subscribe() {
  NetEvents& ev = netEvents();
  subscriptions_.push_back(ev.connected.subscribe([this] { onConnected(); }));
  subscriptions_.push_back(ev.lobbyJoined.subscribe([this] { room().joinRandomRoom(passedBy_); }));
  subscriptions_.push_back(
      ev.joinRandomFailed.subscribe([this](net::Refusal, const std::string&) { onJoinRandomFailed(); }));
  subscriptions_.push_back(
      ev.createRoomFailed.subscribe([](net::Refusal, const std::string&) { connectionFailedEvent().raise(); }));
  subscriptions_.push_back(ev.roomCreated.subscribe([this] { onRoomCreated(); }));
  subscriptions_.push_back(ev.roomJoined.subscribe([this] { onRoomJoined(); }));
  subscriptions_.push_back(ev.peerEntered.subscribe([this](net::PeerNumber p) { onPeerEntered(p); }));
  subscriptions_.push_back(ev.peerLeft.subscribe([this](net::PeerNumber p) { onPeerLeft(p); }));
  subscriptions_.push_back(ev.masterChanged.subscribe([this](net::PeerNumber m) { onMasterChanged(m); }));
  subscriptions_.push_back(ev.disconnected.subscribe([this](const std::string&) { onDisconnected(); }));
  subscriptions_.push_back(ev.refused.subscribe([this](size_t operation, net::Refusal, const std::string&) {
    if (operation == net::kOperationIndex<net::op::SetMaster>) onMasterClaimRefused();
  }));
  subscriptions_.push_back(ev.roomPropertiesChanged.subscribe([this](const net::Properties& changes, net::PeerNumber) {
    auto it = changes.find(keys::kScore);
    if (it == changes.end()) return;
    if (const auto* levels = it->second.get<std::vector<int32_t>>()) engine::trace(world(), "score", {{"levels", *levels}});
  }));
}

void NetworkManagerCustom::StartMatch(NetworkMode mode) {
  setAutomaticallySyncScene(true);
  room().setNickname(storedNickname());
  if (mode == NetworkMode::Offline) {
    room().startOffline();
    return;
  }
  if (mode != NetworkMode::Online) return;
  if (progression::upgradeManager::unlocksOnlinePlay(progression::upgradeManager::populateUpgradePool(true)))
    connectUsingSettings();
  else
    room().startOffline();
}

void NetworkManagerCustom::onConnected() {
  room().setNickname(storedNickname());
  room().joinRandomRoom(passedBy_);
}

void NetworkManagerCustom::onJoinRandomFailed() {
  world().log().info("No open room found: creating a new room");
  net::RoomOptions options;
  options.visible = true;
  options.open = true;
  options.maxPeers = static_cast<uint8_t>(maxPlayers);
  options.playerTtlMs = 0;
  options.emptyRoomTtlMs = 0;
  options.cleanupOnLeave = false;  // a leaving human's unit stays until the master removes it
  options.echoProperties = true;
  room().createRoom("", options);
}

void NetworkManagerCustom::onRoomCreated() {
  room().setRoomProperties(RoomExtensions::InitialArrays());
  netLoadScene(onlineSceneIndex);
}

void NetworkManagerCustom::onRoomJoined() {
  if (room().isMaster()) startRoutine(WaitForSceneChange());
}

engine::Routine NetworkManagerCustom::WaitForSceneChange() {
  while (world().activeSceneIndex() == offlineSceneIndex) co_await engine::NextFrame();
  onPeerEntered(localPeer());
}

int NetworkManagerCustom::GetEmptyTeam() {
  auto humans = RoomExtensions::GetSize(room(), false);
  if (!humans) return 0;
  for (size_t i = 0; i < humans->size(); ++i)
    if ((*humans)[i] == 0) return static_cast<int>(i);
  return 0;
}

void NetworkManagerCustom::onPeerEntered(net::PeerNumber player) {
  // A master that has handed its role over makes no more master decisions,
  // even before the server confirms the change.
  if (!room().isMaster() || handedOverTo_ != 0) return;
  if (player == localPeer() && !seatLocalPeer) {
    for (int i = 0; i < static_cast<int>(AiTemplates.size()); ++i) respawnAI(i);
    return;
  }
  int team = GetEmptyTeam();
  // A master not seated yet reads team 0 while slot 0 is still free: the
  // newcomer takes over and seats itself; the old master's watch seats it later.
  if (player != localPeer() && team == PlayerExtensions::GetTeam(localPeer())) {
    if (room().setMaster(player)) handedOverTo_ = player;
    return;
  }
  RoomExtensions::AddSize(room(), team, +1, false);
  RoomExtensions::ResetScore(room(), team);  // skipped: the slot now counts a human, who keeps its level
  offeredSeats_[player] = team;
  if (auto* view = sceneObject().component<net::NetView>())
    net::sendTo(*view, player, connection_calls::kSpawnPrefab, net::PeerRef{player}, int32_t{team});
  if (room().peerCount() == 1)
    for (int i = 0; i < static_cast<int>(AiTemplates.size()); ++i) respawnAI(i);
  RemoveAI(team);
}

glm::vec3 NetworkManagerCustom::spawnPointPosition(int teamIndex, glm::quat& rotation) const {
  rotation = glm::quat(1, 0, 0, 0);
  GameManager* gm = GameManager::GetInstance();
  if (!gm || teamIndex < 0 || teamIndex >= static_cast<int>(gm->teams.size())) return glm::vec3(0);
  engine::SceneObject* spawn = gm->teams[static_cast<size_t>(teamIndex)].spawn.get();
  if (!spawn) return glm::vec3(0);
  rotation = spawn->transform().rotation();
  return spawn->transform().position();
}

void NetworkManagerCustom::spawnPrefab(net::PeerNumber player, int teamIndex) {
  PlayerExtensions::SetTeam(player, teamIndex);
  PlayerExtensions::Clear(player);
  glm::quat rotation;
  glm::vec3 position = spawnPointPosition(teamIndex, rotation);
  netInstantiate(playerTemplate, position, rotation);
}

int NetworkManagerCustom::nameCount(int aiid) const {
  if (aiid < 0 || aiid >= static_cast<int>(AiNames.size())) return 1;
  return static_cast<int>(AiNames[static_cast<size_t>(aiid)].Name.size());
}

void NetworkManagerCustom::respawnAI(int aiid) {
  auto bots = RoomExtensions::GetSize(room(), true);
  auto humans = RoomExtensions::GetSize(room(), false);
  // Shared arrays come from peers: a short one must not be read past its end.
  if (!bots || !humans || aiid < 0 || aiid >= static_cast<int>(std::min(bots->size(), humans->size()))) return;
  if ((*bots)[static_cast<size_t>(aiid)] + (*humans)[static_cast<size_t>(aiid)] != 0) return;
  RoomExtensions::SetTeam(room(), aiid, aiid);
  RoomExtensions::AddSize(room(), aiid, +1, true);
  RoomExtensions::ResetScore(room(), aiid);
  RoomExtensions::SetName(room(), aiid, world().random().range(0, nameCount(aiid)));
  int team = RoomExtensions::GetInt(room(), keys::botKey(keys::kTeam, aiid));
  glm::quat rotation;
  glm::vec3 position = spawnPointPosition(team, rotation);
  if (aiid < static_cast<int>(AiTemplates.size()))
    netInstantiate(AiTemplates[static_cast<size_t>(aiid)], position, rotation);
}

void NetworkManagerCustom::RemoveAI(int teamID) {
  if (bots::BotOverride* bot = GetAIUnit(teamID)) bot->KillBot(false);
}

engine::SceneObject* NetworkManagerCustom::GetPlayerUnit(net::PeerNumber player) {
  for (engine::SceneObject* root : world().rootObjects()) {
    auto* unit = root->componentInTree<combat::Player>(true);
    if (!unit || unit->isAi) continue;
    auto* view = unit->sceneObject().component<net::NetView>();
    if (view && view->creator() == player) return &unit->sceneObject();
  }
  return nullptr;
}

bots::BotOverride* NetworkManagerCustom::GetAIUnit(int team) {
  for (engine::SceneObject* root : world().rootObjects()) {
    auto* bot = root->componentInTree<bots::BotOverride>(true);
    if (!bot) continue;
    auto* view = bot->sceneObject().component<net::NetView>();
    if (view && PlayerExtensions::GetTeam(*view) == team) return bot;
  }
  return nullptr;
}

// The role is judged after this frame's network news, so a master that has
// just handed its role over (a joiner came while it loaded) is watched too.
engine::Routine NetworkManagerCustom::AddPlayer(net::PeerNumber player) {
  co_await engine::NextFrame();
  if (room().masterPeer() == player && handedOverTo_ == 0) co_return;
  co_await engine::WaitForSeconds(kSeatingWatchSeconds);
  if (GetPlayerUnit(player)) co_return;
  claimingSeat_ = true;
  room().setMaster(player);
}

// The server gives the role only from a master gone quiet; this one speaks
// but has not seated us, so no seat will come here: another room, then.
void NetworkManagerCustom::onMasterClaimRefused() {
  if (!claimingSeat_) return;  // the watchdog's claim: it asks again itself
  claimingSeat_ = false;
  if (GetPlayerUnit(localPeer())) return;
  const std::string left = room().roomName();
  world().log().info("No seat in room " + left + ": trying another room");
  passedBy_.push_back(left);
  disconnected = false;  // leaving on purpose, not a connection error
  room().leaveRoom();
  world().loadScene(offlineSceneIndex);
  startRoutine(JoinAnotherRoom());
}

// Once the match scene is gone, so that the next room's objects come into a fresh one.
engine::Routine NetworkManagerCustom::JoinAnotherRoom() {
  while (world().activeSceneIndex() != offlineSceneIndex) co_await engine::NextFrame();
  if (room().state() == net::RoomClient::State::Connected) room().joinRandomRoom(passedBy_);
}

void NetworkManagerCustom::onMasterChanged(net::PeerNumber master) {
  handedOverTo_ = 0;
  if (master == localPeer()) claimingSeat_ = false;
  engine::trace(world(), "master", {{"actor", master}});
  if (master == localPeer() && !GetPlayerUnit(localPeer())) onPeerEntered(localPeer());
}

// The seat a peer holds: the one it wrote, or, before that write came, the
// one this master offered it. A peer that never got one has none: its "team"
// reads 0, and freeing slot 0 for it would take the seat of whoever is there.
std::optional<int> NetworkManagerCustom::seatOf(net::PeerNumber player) const {
  if (const net::PeerState* p = room().peer(player); p && p->props.count(keys::kTeam))
    return PlayerExtensions::GetTeam(player);
  if (auto it = offeredSeats_.find(player); it != offeredSeats_.end()) return it->second;
  return std::nullopt;
}

void NetworkManagerCustom::onPeerLeft(net::PeerNumber player) {
  const std::optional<int> seat = seatOf(player);
  offeredSeats_.erase(player);
  engine::trace(world(), "left", {{"actor", player}, {"team", seat.value_or(-1)}});
  if (!seat) {
    if (engine::SceneObject* unit = room().isMaster() ? GetPlayerUnit(player) : nullptr) netDestroy(*unit);
    return;
  }
  const int team = *seat;
  if (GameManager* gm = GameManager::GetInstance(); gm && team >= 0 && team < static_cast<int>(gm->teams.size()))
    gm->teams[static_cast<size_t>(team)].name.clear();
  if (!room().isMaster()) return;
  RoomExtensions::AddSize(room(), team, -1, false);
  RoomExtensions::ResetScore(room(), team);
  if (engine::SceneObject* unit = GetPlayerUnit(player)) netDestroy(*unit);
  respawnAI(team);
}

void NetworkManagerCustom::onDisconnected() {
  auto& failed = connectionFailedEvent();
  if (failed.size() > 0 && disconnected) failed.raise();
  if (world().activeSceneIndex() != offlineSceneIndex) world().loadScene(offlineSceneIndex);
}

}  // namespace connection
