#include "connection/network_manager.h"

#include <algorithm>
#include <optional>

#include "connection/game_manager.h"
#include "connection/connection_calls.h"
#include "connection/keys.h"
#include "connection/net_access.h"
#include "connection/room_door.h"
#include "connection/player_extensions.h"
#include "connection/room_extensions.h"
#include "connection/seat_counts.h"
#include "connection/unit_seat.h"
#include "engine/trace.h"
#include "net/net_view.h"

namespace connection {

namespace {
engine::World& peerWorld() { return engine::World::currentOrDie(); }
std::string storedNickname() { return peerWorld().prefs().getString(PrefsKeys::playerName); }
// The master's seat counts, as they stand after each change of either array.
void traceSeats(const net::Properties& changes) {
  if (!room().isMaster() || (!changes.count(keys::kPlayerSize) && !changes.count(keys::kBotSize))) return;
  auto humans = RoomExtensions::GetSize(room(), false);
  auto bots = RoomExtensions::GetSize(room(), true);
  engine::trace(peerWorld(), "seats", {{"playerSize", humans.value_or(IntArray{})}, {"botSize", bots.value_or(IntArray{})}});
}
// A unit goes from the match without a death of its own: the trace says why.
void traceRemoved(engine::SceneObject& unit, int team, const char* why) {
  const auto* view = unit.component<net::NetView>();
  engine::trace(peerWorld(), "removed", {{"team", team}, {"view", view ? view->viewId() : 0}, {"why", why}});
}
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
  subscriptions_.push_back(ev.lobbyJoined.subscribe([this] { findOrMakeRoom(); }));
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
    traceSeats(changes);
    auto it = changes.find(keys::kScore);
    if (it == changes.end()) return;
    if (const auto* levels = it->second.get<std::vector<int32_t>>()) engine::trace(world(), "score", {{"levels", *levels}});
  }));
  subscriptions_.push_back(ev.roomPropertiesChanged.subscribe([this](const net::Properties& changes, net::PeerNumber) {
    if (changes.count(keys::kPlayerSize)) forgetHandledVacancies();
  }));
}

void NetworkManagerCustom::StartMatch(NetworkMode mode, bool onlinePlayUnlocked) {
  setFollowMastersScene(true);
  room().setNickname(storedNickname());
  PlayerExtensions::ForgetTeam();  // a seat belongs to one room: the next is entered with none
  if (mode == NetworkMode::Offline) {
    room().startOffline();
    return;
  }
  if (mode != NetworkMode::Online) return;
  if (onlinePlayUnlocked) {
    if (auto* manager = GetInstance()) manager->joining_ = true;
    connectToStoredServer();
  } else {
    room().startOffline();
  }
}

void NetworkManagerCustom::onConnected() {
  room().setNickname(storedNickname());
  findOrMakeRoom();
}

// Joining a random room and making one when there is none are one request:
// asked one after the other, two players pressing Play at once would make a
// room each.
void NetworkManagerCustom::findOrMakeRoom() { room().joinOrCreateRoom(matchRoomOptions(), passedBy_); }

net::RoomOptions NetworkManagerCustom::matchRoomOptions() const {
  net::RoomOptions options;
  options.visible = true;
  options.open = true;
  options.maxPeers = static_cast<uint8_t>(maxPlayers);
  options.playerTtlMs = 0;
  options.emptyRoomTtlMs = 0;
  options.cleanupOnLeave = false;  // a leaving human's unit stays until the master removes it
  options.echoProperties = true;
  return options;
}

// Only the peer that made the room hears this: no open room was found.
void NetworkManagerCustom::onRoomCreated() {
  world().log().info("No open room found: creating a new room");
  room().setRoomProperties(RoomExtensions::InitialArrays());
  netLoadScene(onlineSceneIndex);
}

void NetworkManagerCustom::onRoomJoined() {
  joining_ = false;
  // Peer numbers start again in every room: what was decided in the last one is forgotten.
  offeredSeats_.clear();
  unitsSeen_.clear();
  handedOverTo_ = 0;
  forgetSeatKeeping();
  // Changes of master are traced as they come; this is where they start from.
  engine::trace(world(), "joined",
                {{"master", room().masterPeer()},
                 {"room", room().roomName()},
                 {"levels", RoomExtensions::GetScore(room()).value_or(IntArray{})}});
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
  if (seatOf(player)) return;  // seated already: its call answered or on its way
  int team = GetEmptyTeam();
  // A master not seated yet reads team 0 while slot 0 is still free: the
  // newcomer takes over and seats itself, then every peer still without a seat.
  // A master that seats nobody for itself keeps the role.
  if (seatLocalPeer && player != localPeer() && !PlayerExtensions::HasTeam(localPeer()) &&
      team == PlayerExtensions::GetTeam(localPeer())) {
    if (room().setMaster(player)) {
      handedOverTo_ = player;
      engine::trace(world(), "handover", {{"to", player}});
    }
    return;
  }
  RoomExtensions::AddSize(room(), team, +1, false);
  RoomExtensions::ResetScore(room(), team);  // skipped: the slot now counts a human, who keeps its level
  offeredSeats_[player] = team;
  const bool first = isFirstSeating();
  // The seat's bot stays until the joiner's unit is here (onHumanUnitArrived):
  // taken away now, the seat would stand empty for the call's way there and
  // the unit's way back, over two seconds on a slow link.
  if (auto* view = sceneObject().component<net::NetView>())
    net::sendTo(*view, player, connection_calls::kSpawnPrefab, net::PeerRef{player}, int32_t{team});
  if (first)
    for (int i = 0; i < static_cast<int>(AiTemplates.size()); ++i) respawnAI(i);
}

// The room's first seating brings a bot into every other seat. Usually the
// room then holds one peer; when two pressed Play together it holds both,
// and the second takes a bot's seat like any later joiner.
bool NetworkManagerCustom::isFirstSeating() const {
  if (room().peerCount() == 1) return true;
  auto bots = RoomExtensions::GetSize(room(), true);
  return bots && std::all_of(bots->begin(), bots->end(), [](int32_t n) { return n == 0; });
}

// A master without a unit takes the seat it was given, or else a free one.
// A seat it offered itself in an earlier time as master is taken at once:
// that call went out as the role moved away, and a seat call the server did
// not take in as the master's is ignored where it arrives, here too.
void NetworkManagerCustom::seatSelf() {
  if (GetPlayerUnit(localPeer())) return;
  forgetOfferIfTaken(localPeer());
  const auto offered = offeredSeats_.find(localPeer());
  if (PlayerExtensions::HasTeam(localPeer()))
    spawnPrefab(localPeer(), PlayerExtensions::GetTeam(localPeer()));
  else if (offered != offeredSeats_.end())
    spawnPrefab(localPeer(), offered->second);
  else
    onPeerEntered(localPeer());
}

// Seats offered in an earlier time as master to peers that have not taken
// them may have been ignored where they arrived (the server took them in
// after the role had moved): they go out again. A peer whose unit is made
// already ignores the second.
void NetworkManagerCustom::offerAgain() {
  auto* view = sceneObject().component<net::NetView>();
  if (!view) return;
  std::vector<net::PeerNumber> unanswered;
  for (const auto& [peer, seat] : offeredSeats_) {
    const net::PeerState* there = room().peer(peer);
    if (peer != localPeer() && there && there->inRoom && !PlayerExtensions::HasTeam(peer)) unanswered.push_back(peer);
  }
  for (net::PeerNumber peer : unanswered) {
    if (forgetOfferIfTaken(peer)) {
      onPeerEntered(peer);  // a seat of its own, now
      continue;
    }
    net::sendTo(*view, peer, connection_calls::kSpawnPrefab, net::PeerRef{peer}, int32_t{offeredSeats_[peer]});
  }
}

// An offer from an earlier time as master whose seat another peer has taken
// since (a master between seated someone there) is void: two humans in one
// seat would share its level. The seat's count goes back to what its holders
// say once the seat upkeep sees it.
bool NetworkManagerCustom::forgetOfferIfTaken(net::PeerNumber offeredTo) {
  const auto offer = offeredSeats_.find(offeredTo);
  if (offer == offeredSeats_.end()) return false;
  for (const net::PeerState* p : room().peers()) {
    if (p->number == offeredTo || !PlayerExtensions::HasTeam(p->number)) continue;
    if (PlayerExtensions::GetTeam(p->number) != offer->second) continue;
    offeredSeats_.erase(offer);
    return true;
  }
  return false;
}

// On gaining the role: seat itself, offer again what may not have arrived,
// free the seats of those who left while the role was elsewhere (their leave
// may have reached only a master that was leaving too), then seat whoever
// entered meanwhile.
void NetworkManagerCustom::takeCharge() {
  chargedAt_ = world().time().timeExact();
  seatSelf();
  offerAgain();
  freeVacatedSeats();
  if (!seatingUnseated_) startRoutine(SeatTheUnseated());
}

// Seats the previous master sent out just before the role moved still
// arrive, and their peers answer with their "team"; of those with none after
// that, the ones beyond the seats counted for them were never seated.
engine::Routine NetworkManagerCustom::SeatTheUnseated() {
  seatingUnseated_ = true;
  co_await engine::WaitForSeconds(kSeatsInFlightSeconds);
  seatingUnseated_ = false;
  seatTheUnknown();
}

// The seat a peer holds: the one it wrote, or, before that write came, the
// one this master offered it. A peer that never got one has none: its "team"
// reads 0, and freeing slot 0 for it would take the seat of whoever is there.
std::optional<int> NetworkManagerCustom::seatOf(net::PeerNumber player) const {
  if (PlayerExtensions::HasTeam(player)) return PlayerExtensions::GetTeam(player);
  if (auto it = offeredSeats_.find(player); it != offeredSeats_.end()) return it->second;
  return std::nullopt;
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
  // A second call comes when the role moved while the first was on its way: one unit per peer.
  if (GetPlayerUnit(localPeer())) {
    world().log().info("spawnPrefab for seat " + std::to_string(teamIndex) + " ignored: this peer has its unit");
    return;
  }
  // The unit writes its fresh health and shield itself as it wakes here (Player::onWake).
  PlayerExtensions::SetTeam(player, teamIndex);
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
  // A seat held for a joiner whose unit is still on its way keeps a bot until it comes.
  const int botsIn = (*bots)[static_cast<size_t>(aiid)], humansIn = (*humans)[static_cast<size_t>(aiid)];
  if (botsIn + humansIn != 0 && !(botsIn == 0 && awaitsJoiner(aiid))) return;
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
  if (UnitSeat* bot = GetAIUnit(teamID)) {
    traceRemoved(bot->sceneObject(), teamID, "replaced");
    bot->removeBot(false);
  }
}

// Every peer takes the seat's bot away the moment the human's unit appears,
// so that no peer shows the two side by side. The master removes it from the
// room (and counts it out); any other peer only lets its copy go, as the
// master's removal of it is on its way.
void NetworkManagerCustom::onHumanUnitArrived(int team, net::PeerNumber owner) {
  unitsSeen_.insert(owner);
  if (room().isMaster() && handedOverTo_ == 0) {
    RemoveAI(team);
    return;
  }
  if (UnitSeat* bot = GetAIUnit(team)) letCopyGo(bot->sceneObject(), team);
}

// This peer's copy of a bot that the master is removing from the room.
void NetworkManagerCustom::letCopyGo(engine::SceneObject& bot, int team) {
  traceRemoved(bot, team, "replaced");
  world().destroy(bot);
}

bool NetworkManagerCustom::botArrivesTooLate(UnitSeat& bot) {
  if (room().isMaster()) return false;
  const int team = PlayerExtensions::GetTeam(bot.view());
  for (UnitSeat* unit : world().findAll<UnitSeat>())
    if (!unit->isBot() && unit->alive() && !unit->sceneObject().destroyQueued() &&
        PlayerExtensions::GetTeam(unit->view()) == team) {
      letCopyGo(bot.sceneObject(), team);
      return true;
    }
  return false;
}

engine::SceneObject* NetworkManagerCustom::GetPlayerUnit(net::PeerNumber player) {
  for (engine::SceneObject* root : world().rootObjects()) {
    auto* unit = root->componentInTree<UnitSeat>(true);
    if (!unit || unit->isBot()) continue;
    auto* view = unit->sceneObject().component<net::NetView>();
    if (view && view->creator() == player) return &unit->sceneObject();
  }
  return nullptr;
}

// A bot that has gone already (dead, or removed this frame) is not the seat's
// bot any more: removing it again would count its replacement out instead.
UnitSeat* NetworkManagerCustom::GetAIUnit(int team) {
  for (engine::SceneObject* root : world().rootObjects()) {
    auto* bot = root->componentInTree<UnitSeat>(true);
    if (!bot || !bot->isBot() || bot->removed() || bot->sceneObject().destroyQueued()) continue;
    if (!bot->alive()) continue;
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
  if (room().isMaster()) {
    seatSelf();
    co_return;
  }
  claimingSeat_ = true;
  engine::trace(world(), "claim", {{"why", "unseated"}, {"master", room().masterPeer()}});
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
  if (room().state() == net::RoomClient::State::Connected) findOrMakeRoom();
}

void NetworkManagerCustom::onMasterChanged(net::PeerNumber master) {
  handedOverTo_ = 0;
  if (master == localPeer()) claimingSeat_ = false;
  engine::trace(world(), "master", {{"actor", master}});
  if (master == localPeer()) takeCharge();
}

void NetworkManagerCustom::onPeerLeft(net::PeerNumber player) {
  const std::optional<int> seat = seatOf(player);
  offeredSeats_.erase(player);
  const int team = seat.value_or(-1);
  engine::trace(world(), "left", {{"actor", player}, {"team", team}});
  if (GameManager* gm = GameManager::GetInstance(); gm && seat && team >= 0 && team < static_cast<int>(gm->teams.size()))
    gm->teams[static_cast<size_t>(team)].name.clear();
  // The peer the role was being handed to is gone: the role stays here, and so do its decisions.
  const bool handoverFailed = handedOverTo_ == player;
  if (handoverFailed) handedOverTo_ = 0;
  if (!room().isMaster()) {
    if (seat) vacated_[player] = team;  // until the master counts it out
    return;
  }
  if (seat) {
    freeSeat(player, team);
  } else if (engine::SceneObject* unit = GetPlayerUnit(player)) {
    traceRemoved(*unit, -1, "left");
    netDestroy(*unit);  // a unit made without a seat goes with its maker
  }
  if (handoverFailed) takeCharge();
}

void NetworkManagerCustom::freeSeat(net::PeerNumber player, int team) {
  SeatCounts::CountOut(room(), team, false);
  RoomExtensions::ResetScore(room(), team);
  if (engine::SceneObject* unit = GetPlayerUnit(player)) {
    traceRemoved(*unit, team, "left");
    netDestroy(*unit);
  }
  respawnAI(team);
}

// A connection that fails on the way into a match is reported too: the menu
// shows its error at once instead of a loading window until its time-out.
void NetworkManagerCustom::onDisconnected() {
  auto& failed = connectionFailedEvent();
  if (failed.size() > 0 && (disconnected || joining_)) failed.raise();
  joining_ = false;
  if (world().activeSceneIndex() != offlineSceneIndex) world().loadScene(offlineSceneIndex);
}

}  // namespace connection
