// The bot's life on its owner: starting the brain, roaming, engaging the
// first enemy in sight, the fall and idle guards, and its removal.
#include "bots/bot_override.h"

#include <cmath>
#include <optional>

#include "bots/random_point.h"
#include "combat/death_news.h"
#include "combat/player.h"
#include "combat/shooting.h"
#include "connection/game_manager.h"
#include "connection/net_access.h"
#include "connection/network_manager.h"
#include "connection/player_extensions.h"
#include "connection/room_extensions.h"
#include "connection/seat_counts.h"
#include "connection/unit_seat.h"
#include "engine/trace.h"
#include "navigation/nav_agent.h"
#include "net/net_view.h"
#include "physics/layers.h"
#include "physics/queries.h"

namespace bots {

namespace {
// Only obstacles hide an enemy; units, pickups and the floor do not. The
// bot looks from where it stands to where the enemy stands, so cover of any
// height between them hides; the line runs a hand's breadth above the floor,
// as a resting machine sinks a few millimetres into it and the cover stands
// on it.
constexpr physics::LayerMask kSightBlockers = physics::layerBit(physics::kObstacleLayer);
const glm::vec3 kAboveTheFloor{0, 0.1f, 0};
}  // namespace

void BotOverride::onWake() {
  if (!player) player = engine::Ref<combat::Player>(sceneObject().component<combat::Player>());
  if (!agent) agent = engine::Ref<navigation::NavAgent>(sceneObject().component<navigation::NavAgent>());
  watchUnit();
  if (connection::UnitSeat* s = seat()) removalAsked_ = s->removalAsked.subscribe([this](bool respawn) { KillBot(respawn); });
}

connection::UnitSeat* BotOverride::seat() const { return sceneObject().component<connection::UnitSeat>(); }
bool BotOverride::removed() const {
  const connection::UnitSeat* s = seat();
  return s && s->removed();
}
int BotOverride::botNumber() const {
  const connection::UnitSeat* s = seat();
  return s ? s->botNumber() : 0;
}

// For as long as the bot exists, dead (and so switched off) or alive.
void BotOverride::watchUnit() {
  if (!player) return;
  combat::UnitEvents& events = player->events;
  // Half health ends a scan burst.
  unitEvents_.push_back(events.hitTaken.subscribe([this](const combat::HitTaken& hit) {
    if (hit.healthAfter <= player->savedMaxHP / 2) scanCycles = 0;
  }));
  unitEvents_.push_back(events.died.subscribe([this](const combat::UnitDied& died) {
    if (died.replaceHere) KillBot(true);
  }));
  unitEvents_.push_back(events.assembled.subscribe([this](const garage::Assembly& made) {
    if (made.complete && made.leg) anim = engine::Ref<engine::Animator>(made.leg->componentInTree<engine::Animator>());
  }));
}

// A brain that is switched off hears nothing of the room: no grants, no take-over.
void BotOverride::onEnabled() {
  auto& ev = connection::netEvents();
  subscriptions_.push_back(ev.masterChanged.subscribe([this](net::PeerNumber m) { onMasterSwitched(m); }));
  subscriptions_.push_back(ev.roomPropertiesChanged.subscribe([this](const net::Properties& changes, net::PeerNumber) {
    if (!changes.count(connection::keys::kScore)) return;
    if (auto score = connection::RoomExtensions::GetScore()) onPlayerlevelUp(*score);
  }));
}

bool BotOverride::owned() const { return player && player->GetView().isMine(); }

int BotOverride::team() const { return player ? player->team() : botNumber(); }

void BotOverride::onStart() { startBrain(); }

// Also run by a new master that takes the bot over; it goes on from where the bot stands.
void BotOverride::startBrain() {
  if (agent) agent->speed = kRoamSpeed;
  if (!owned()) return;  // elsewhere the bot follows its owner's stream
  if (agent) agent->setEnabled(true);
  startRoutine(DetectPlayers());
  roamTowardsAnySpawn();
  auto* gm = connection::GameManager::GetInstance();
  targetPoint = gm ? gm->GetSpawnPosition(team()) : transform().position();
  // The destination now counts as reached, so the first frame picks a new one.
  if (!isNewMaster && agent) agent->warp(targetPoint);
}

void BotOverride::onFrame() {
  if (!owned()) return;
  float dt = world().time().delta();
  if (transform().position().y < kFallHeight) {
    combat::deathNews(world()).raise({team(), -1, player ? player->level() : 0, true});
    engine::trace(world(), "removed", {{"team", team()}, {"view", player ? player->GetView().viewId() : 0}, {"why", "fell"}});
    KillBot(true);
  }
  if (agent && agent->speed < kRoamSpeed) agent->speed += dt;  // no clamp: it may end a little above
  if (!inRange.empty())
    engage();
  else
    roamWhenArrived();
  watchIdling(dt);
}

bool BotOverride::arrived() const { return arrivedAt(transform().position(), targetPoint, agent.get()); }

void BotOverride::roamTowardsAnySpawn() {
  if (const std::optional<glm::vec3> spawn = anySpawnPosition(world().random())) RandomPoint(*spawn, DetectRange, targetPoint);
}

void BotOverride::roamWhenArrived() {
  if (arrived()) roamTowardsAnySpawn();
}

void BotOverride::engage() {
  if (arrived())
    if (engine::SceneObject* first = inRange.front().get())
      RandomPoint(first->transform().position(), 2 * DetectRange, targetPoint);
  engageFirstInSight();
}

// At most one enemy per frame: the first that no obstacle hides.
bool BotOverride::engageFirstInSight() {
  glm::vec3 from = transform().position();
  for (auto& entry : inRange) {
    if (!entry) continue;  // destroyed since the scan
    glm::vec3 at = entry->transform().position();
    if (physics::linecast(world(), from + kAboveTheFloor, at + kAboveTheFloor, kSightBlockers)) continue;
    int yaw = static_cast<int>(glm::degrees(std::atan2(at.x - from.x, at.z - from.z)));
    player->RotateTurret(static_cast<float>(yaw));
    if (auto* shooting = sceneObject().component<combat::Shooting>()) shooting->Shoot();
    if (agent) agent->speed = kShootingSpeed;
    return true;
  }
  return false;
}

// Standing time adds up while the legs barely play, moving or not.
void BotOverride::watchIdling(float dt) {
  if (!anim || anim->speed >= kIdleAnimationSpeed) return;
  idleTimer += dt;
  if (idleTimer <= kIdleLimit) return;
  idleTimer = 0;
  roamTowardsAnySpawn();
}

// A bot goes once. Counted out a second time (a death and a human taking the
// seat in one frame), it would take its replacement's place in "botSize":
// the seat would count one bot fewer than it holds, and below 0 once that
// one goes too, and no bot would ever be seated there again.
void BotOverride::KillBot(bool respawn) {
  if (removed()) return;
  if (connection::UnitSeat* s = seat()) s->markRemoved();
  int t = team();
  connection::netDestroy(sceneObject());
  connection::SeatCounts::CountOut(t, true);
  if (!respawn) return;
  if (auto* manager = connection::NetworkManagerCustom::GetInstance()) manager->respawnAI(t);
}

}  // namespace bots
