// The unit's life apart from combat: waking, starting, assembly, labels,
// shared value changes, turret and stream.
#include "combat/player.h"

#include <cmath>

#include "bots/bot_override.h"
#include "connection/game_manager.h"
#include "connection/keys.h"
#include "connection/net_access.h"
#include "connection/player_extensions.h"
#include "connection/room_extensions.h"
#include "engine/trace.h"
#include "frontend/follow_target.h"
#include "frontend/ui_game.h"
#include "garage/torvane_builder.h"
#include "net/net_view.h"
#include "physics/rigidbody.h"

namespace combat {

using connection::PlayerExtensions;

// Every unit template carries its view; it is looked up once, not on every frame.
net::NetView& Player::GetView() const {
  if (!view_) view_ = engine::Ref<net::NetView>(sceneObject().component<net::NetView>());
  return *view_;
}

int Player::team() const { return PlayerExtensions::GetTeam(GetView()); }

int Player::level() const {
  auto score = connection::RoomExtensions::GetScore(connection::room());
  int t = team();
  return score && t >= 0 && t < static_cast<int>(score->size()) ? (*score)[static_cast<size_t>(t)] : 0;
}

bool Player::hasUpgrade(const std::string& name) const {
  for (auto& u : upgrades)
    if (u == name) return true;
  return false;
}

void Player::onWake() {
  savedMaxHP = maxHealth;
  isAi = sceneObject().component<bots::BotOverride>() != nullptr;
  registerCalls();
  subscribeToRoom();
  if (!connection::isMasterClient()) return;
  PlayerExtensions::SetHealth(GetView(), maxHealth);
  PlayerExtensions::SetShield(GetView(), kStartShield);
}

void Player::registerCalls() {
  net::NetView& view = GetView();
  view.onRpc("AssembleTorvane", [this](const net::IncomingCall& call) {
    if (call.args.size() < 5) return;
    AssembleTorvane(call.args[0].toInt(), call.args[1].toInt(), call.args[2].toInt(), call.args[3].toInt(),
                    call.args[4].toInt());
  }, net::NetView::From::Creator);  // nobody else may choose how another's machine looks
  view.onRpc("CheckNetworkLag", [this](const net::IncomingCall&) { CheckNetworkLag(); }, net::NetView::From::Master);
  // The stream carries exactly one value: the turret's heading.
  view.setStream([this] { return std::vector<net::Value>{net::Value::i16(turretRotation)}; },
                 [this](const std::vector<net::Value>& payload) {
                   if (payload.empty()) return;
                   turretRotation = static_cast<int16_t>(payload[0].toInt());
                   OnTurretRotation();
                 });
}

void Player::subscribeToRoom() {
  auto& ev = connection::netEvents();
  subscriptions_.push_back(ev.roomPropertiesChanged.subscribe(
      [this](const net::Properties& c, net::PeerNumber) { onRoomPropertiesChanged(c); }));
  subscriptions_.push_back(ev.peerPropertiesChanged.subscribe(
      [this](net::PeerNumber p, const net::Properties& c, net::PeerNumber) { onPeerPropertiesChanged(p, c); }));
  subscriptions_.push_back(ev.masterChanged.subscribe([this](net::PeerNumber m) { onMasterChanged(m); }));
}

void Player::onDestroyed() { subscriptions_.clear(); }

void Player::onStart() {
  if (auto* gm = connection::GameManager::GetInstance()) ui = gm->ui;
  writeLabel();
  rb = engine::Ref<physics::Rigidbody>(sceneObject().component<physics::Rigidbody>());
  net::NetView& view = GetView();
  int t = team();  // also records the display name in the seat's record
  engine::trace(world(), "seat", {{"team", t}, {"bot", isAi}, {"name", PlayerExtensions::GetName(view)}});
  glm::vec3 p = transform().position();
  auto mm = [](float v) { return std::round(v * 1000.0f) / 1000.0f; };
  engine::trace(world(), "unit", {{"team", t}, {"view", view.viewId()}, {"pos", {mm(p.x), mm(p.y), mm(p.z)}}});
  if (view.isMine()) {
    garage::PartTuple parts{};  // a bot is built from the first entry of each of its lists
    if (!isAi) {
      startAsOwner();
      parts = garage::readStoredChoice(world().prefs(), world().log());
    }
    std::vector<net::Value> args;
    for (int i : parts.index) args.push_back(net::Value::i32(i));
    view.rpc("AssembleTorvane", net::CallTarget::AllBufferedViaServer, args);
  }
  OnHealthChange();
  OnShieldChange();
}

void Player::startAsOwner() {
  if (auto* gm = connection::GameManager::GetInstance()) gm->localPlayer = engine::Ref<Player>(this);
  camFollow = engine::Ref<frontend::FollowTarget>(world().findFirst<frontend::FollowTarget>());
  if (ui && ui->moveControl) {
    subscriptions_.push_back(ui->moveControl->onDrag.subscribe([this](glm::vec2 d) { Move(d); }));
    subscriptions_.push_back(ui->moveControl->onDragEnd.subscribe([this] { MoveEnd(); }));
  }
  if (ui && ui->LocalPlayerHealthSlider) {
    if (healthSlider) world().destroy(healthSlider->sceneObject());
    healthSlider = ui->LocalPlayerHealthSlider;
  }
  // The local player never sees its own label.
  if (label) world().destroy(label->sceneObject());
  label.reset();
}

void Player::writeLabel() {
  if (!label) return;
  label->text = PlayerExtensions::GetName(GetView()) + "(lv." + std::to_string(level()) + ")";
}

void Player::AssembleTorvane(int leg, int shoulder, int cockpit, int weapon, int back) {
  if (assembled) return;  // buffered copies arrive again for late joiners
  auto* builder = sceneObject().component<garage::TorvaneBuilder>();
  if (builder) {
    garage::Assembly a = builder->assembleParts(leg, shoulder, cockpit, weapon, back);
    if (a.complete) {
      turret = a.turret;
      for (size_t i = 0; i < a.shotPos.size() && i < shotPos.size(); ++i) shotPos[i] = a.shotPos[i];
      if (camFollow) camFollow->target = a.cameraTarget;
      if (isAi && a.leg)
        if (auto* bot = sceneObject().component<bots::BotOverride>())
          bot->anim = engine::Ref<engine::Animator>(a.leg->componentInTree<engine::Animator>());
    }
  }
  engine::trace(world(), "assemble", {{"team", team()}, {"parts", {leg, shoulder, cockpit, weapon, back}}});
  if (auto* gm = connection::GameManager::GetInstance()) gm->updateRank();
  if (GetView().isMine() && !isAi && ui) ui->HideLoadingScreen();
  assembled = true;
  OnTurretRotation();
}

void Player::onRoomPropertiesChanged(const net::Properties& changes) {
  if (!isAlive) return;
  int t = team();
  if (changes.count(connection::keys::botKey(connection::keys::kHealth, t))) OnHealthChange();
  if (changes.count(connection::keys::botKey(connection::keys::kShield, t))) OnShieldChange();
  if (changes.count(connection::keys::kScore) && label) writeLabel();
}

void Player::onPeerPropertiesChanged(net::PeerNumber peer, const net::Properties&) {
  if (GetView().owner() != peer) return;
  if (team() != PlayerExtensions::GetTeam(peer)) return;
  OnHealthChange();
  OnShieldChange();
}

void Player::OnHealthChange() {
  if (healthSlider) healthSlider->setValue(static_cast<float>(PlayerExtensions::GetHealth(GetView())) / maxHealth);
}

void Player::OnShieldChange() {
  int shield = PlayerExtensions::GetShield(GetView());
  if (shieldSlider) shieldSlider->setValue(static_cast<float>(shield));
  if (shieldFrefab) shieldFrefab->setActive(shield > 0);
}

void Player::RotateTurret(float rot) {
  turretRotation = static_cast<int16_t>(static_cast<int>(std::trunc(rot)));
  OnTurretRotation();
  if (camFollow) camFollow->lookAtRot = turretRotation;
}

// The turret's heading is world space: it turns independently of the body.
void Player::OnTurretRotation() {
  if (turret) turret->transform().setRotation(engine::eulerDegrees(0, turretRotation, 0));
}

void Player::Move(glm::vec2 direction) {
  if (!rb) return;
  if (direction.x != 0 || direction.y != 0) {
    float cameraYaw = camFollow ? camFollow->yaw() : 0.0f;
    glm::quat heading = engine::eulerDegrees(0, cameraYaw, 0) * engine::lookRotation({direction.x, 0, direction.y});
    transform().setRotation(heading);
  }
  glm::vec3 step = transform().forward() * moveSpeed * world().time().delta();
  glm::vec3 at = rb->position();
  // A unit that climbed on something is pushed down instead of advancing.
  rb->movePosition(at.y < kMaxStepHeight ? at + step : at + glm::vec3(0, -1, 0));
}

void Player::MoveEnd() {
  if (!rb) return;
  rb->setVelocity(glm::vec3(0));
  rb->setAngularVelocity(glm::vec3(0));
}

void Player::ResetPosition() {
  if (camFollow) {
    camFollow->target = turret;
    camFollow->HideMask(false);
  }
  if (auto* gm = connection::GameManager::GetInstance()) transform().setPosition(gm->GetSpawnPosition(team()));
  if (rb) {
    rb->setVelocity(glm::vec3(0));
    rb->setAngularVelocity(glm::vec3(0));
  }
  transform().setRotation(glm::quat(1, 0, 0, 0));
}

void Player::CmdPlayerDead() {
  GetView().rpc("RpcPlayerDead", net::CallTarget::AllViaServer, {net::Value::i16(0)});
}

void Player::onFrame() {
  float dt = world().time().delta();
  // Only the owner simulates the body; elsewhere it follows the owner's stream.
  bool mine = GetView().isMine();
  if (rb && rb->isKinematic() == mine) rb->setIsKinematic(!mine);
  recoverSpeed(dt);
  watchMaster(dt);
}

void Player::recoverSpeed(float dt) {
  float acceleration = kBaseAcceleration;
  if (hasUpgrade("Edgy") && PlayerExtensions::GetHealth(GetView()) < savedMaxHP / 2) acceleration = 30;
  float cap = kBaseSpeedCap;
  if (hasUpgrade("Overclocked") && PlayerExtensions::GetShield(GetView()) >= 1) cap = 9.5f;
  if (hasUpgrade("Goblin")) cap += 0.5f;
  if (hasUpgrade("Ogre")) cap -= 1.25f;
  // No clamp: the last step may end slightly above the cap.
  if (moveSpeed < cap) moveSpeed += acceleration * dt;
}

net::PeerNumber nextPeerAfterMaster(const std::vector<net::PeerNumber>& peers, net::PeerNumber master) {
  if (peers.size() < 2) return 0;
  for (net::PeerNumber p : peers)
    if (p > master) return p;
  return peers.front();
}

net::PeerNumber nextPeerAfterMaster(const net::RoomClient& room) {
  std::vector<net::PeerNumber> numbers;
  for (const net::PeerState* p : room.peers()) numbers.push_back(p->number);
  return nextPeerAfterMaster(numbers, room.masterPeer());
}

// The master pings the next peer through every human unit; that peer takes
// over when a whole second passes without a ping.
void Player::watchMaster(float dt) {
  if (isAi) return;
  net::RoomClient& room = connection::room();
  if (!room.inRoom()) return;
  net::PeerNumber next = nextPeerAfterMaster(room);
  if (room.isMaster()) {
    lagTimer += dt;
    if (lagTimer <= kMasterPingInterval) return;
    lagTimer = 0;
    if (next != 0) GetView().rpc("CheckNetworkLag", net::CallTarget::Peer, {}, next);
    return;
  }
  const net::PeerState* owner = room.peer(GetView().owner());
  if (!owner || !owner->inRoom || room.localPeer() != next) return;
  lagTimer += dt;
  if (lagTimer <= kMasterSilenceLimit) return;
  lagTimer = 0;
  room.setMaster(room.localPeer());
}

void Player::onMasterChanged(net::PeerNumber master) {
  net::RoomClient& room = connection::room();
  if (master != room.localPeer()) {
    lagTimer = 0;
    return;
  }
  lagTimer = kMasterPingInterval;
  const net::PeerState* owner = room.peer(GetView().owner());
  if (!isAi && (!owner || !owner->inRoom)) connection::netDestroy(sceneObject());
}

}  // namespace combat
