/*
 * Keeps one pooled object at a spawn point and mirrors it across peers through network calls. The
 * master alone runs the refill routine: it waits until the shared due time nextSpawn, then sends a
 * call that either places a template or brings a carried-off object home. The handlers registered
 * at wake do the actual placing, removing, attaching and returning, and obj tells them whether
 * there is anything to act on. A change of master stops the routine on the old one and starts it
 * on the new one if the object is not in place.
 */
#include "pickups/object_spawner.h"

#include <algorithm>

#include "connection/net_access.h"
#include "net/net_view.h"
#include "pickups/collectible.h"
#include "pickups/pickup_calls.h"
#include "scene/pool_manager.h"

namespace pickups {

using engine::SceneObject;

namespace {
const glm::vec3 kCarriedOffset{0, 2, 0};  // above the carrier's head

net::NetView* findView(engine::World& world, int32_t viewId) {
  for (net::NetView* v : world.findAll<net::NetView>())
    if (v->viewId() == viewId) return v;
  return nullptr;
}
}  // namespace

net::NetView& ObjectSpawner::view() { return *sceneObject().component<net::NetView>(); }

double ObjectSpawner::now() const { return connection::sharedTime(); }

void ObjectSpawner::onWake() {
  registerCalls();
  auto& events = connection::netEvents();
  subscriptions_.push_back(events.masterChanged.subscribe([this](net::PeerNumber m) { onMasterSwitched(m); }));
  subscriptions_.push_back(events.peerEntered.subscribe([this](net::PeerNumber p) { onPeerEntered(p); }));
}

// The parameter types here are the ones the senders below spell out, such as int32_t for the index
// and float for the time; change both sides together.
void ObjectSpawner::registerCalls() {
  using namespace pickup_calls;
  net::NetView& v = view();
  net::handle(v, kInstantiate, [this](int32_t index) { Instantiate(index); });
  net::handle(v, kSetRespawn, [this](float time) { SetRespawn(time); });
  net::handle(v, kDestroy, [this] { Destroy(); });
  net::handle(v, kReturn, [this] { Return(); });
  net::handle(v, kPickup, [this](int16_t viewId) { Pickup(viewId); });
  net::handle(v, kDrop, [this](glm::vec3 position) { Drop(position); });
}

// As if this peer had just become master.
void ObjectSpawner::onStart() {
  if (connection::localPeerIsMaster()) onMasterSwitched(connection::localPeer());
}

void ObjectSpawner::onMasterSwitched(net::PeerNumber master) {
  if (master != connection::localPeer()) {
    stopAllRoutines();  // a peer that is no longer master refills nothing
    return;
  }
  if (!inPlace()) startRoutine(SpawnRoutine());
}

// A Use object only has to be active. A Pickup object that is carried or dropped elsewhere still
// exists but counts as missing, so a new master schedules its return.
bool ObjectSpawner::inPlace() const {
  if (!obj || !obj->activeInTree()) return false;
  return colType == CollectionType::Use || (onItsPool() && atSpawnPoint());
}

bool ObjectSpawner::onItsPool() const {
  scene::Pool* pool = obj ? scene::PoolManager::GetPool(*obj) : nullptr;
  return pool && obj->parentObject() == &pool->sceneObject();
}

// The comparison is exact, so even a tiny offset counts as away.
bool ObjectSpawner::atSpawnPoint() const { return obj && obj->transform().position() == transform().position(); }

engine::Routine ObjectSpawner::SpawnRoutine() {
  co_await engine::WaitForEndOfFrame();
  // Read after the end of the frame, so a due time set earlier in the same frame counts. With
  // respawnTime 10, a due time 12 seconds ahead waits 10 and one already past waits 0. The clamp
  // needs a respawnTime that is not negative.
  double wait = std::clamp(static_cast<double>(nextSpawn) - now(), 0.0, static_cast<double>(respawnTime));
  co_await engine::WaitForSeconds(wait);
  // The role may have moved on during the wait; the new master has its own routine.
  if (!connection::isConnected() || !connection::localPeerIsMaster()) co_return;
  if (colType == CollectionType::Pickup && obj) {
    view().removeBufferedCalls();
    net::send(view(), pickup_calls::kReturn);
    co_return;
  }
  int index = world().random().range(0, static_cast<int>(templates.size()));
  net::send(view(), pickup_calls::kInstantiate, int32_t{index});
}

void ObjectSpawner::Instantiate(int32_t index) {
  if (obj) return;  // already placed
  // The index comes over the network: one that names no template is dropped, not followed.
  if (index < 0 || index >= static_cast<int32_t>(templates.size()) || !templates[static_cast<size_t>(index)]) {
    world().log().warning("spawner " + name() + ": no template " + std::to_string(index) + " to place");
    return;
  }
  SceneObject* placed = scene::PoolManager::Spawn(*templates[static_cast<size_t>(index)], transform().position(),
                                           transform().rotation());
  if (!placed) return;
  obj = engine::Ref<SceneObject>(placed);
  // Kept so that a peer entering later can be told the same template.
  placedIndex_ = index;
  if (auto* item = placed->component<SpawnerItem>()) {
    item->spawner = engine::Ref<ObjectSpawner>(this);
    colType = CollectionType::Use;
  }
}

void ObjectSpawner::Destroy() {
  if (obj) scene::PoolManager::Despawn(*obj, 0);  // its despawn notice sets the next due time
  // Must be empty before the next placement, since Instantiate returns early while it is set.
  obj.reset();
  if (connection::localPeerIsMaster() && respawn) startRoutine(SpawnRoutine());
}

// A positive time is an absolute moment on the shared clock; zero or less means a full wait from
// now, so at 100 with respawnTime 30 the object is due at 130.
void ObjectSpawner::SetRespawn(float time) {
  nextSpawn = time > 0 ? time : static_cast<float>(now() + respawnTime);
}

void ObjectSpawner::SendDestroy() { net::send(view(), pickup_calls::kDestroy); }

void ObjectSpawner::onPeerEntered(net::PeerNumber peer) {
  if (!connection::localPeerIsMaster() || peer == connection::localPeer()) return;
  bool shown = obj && obj->activeInTree();
  // The newcomer sees the object every other peer sees, not a fresh draw.
  if (shown) net::sendTo(view(), peer, pickup_calls::kInstantiate, int32_t{placedIndex_});
  bool waiting = !shown || (colType == CollectionType::Pickup && !onItsPool() && !atSpawnPoint());
  if (waiting) net::sendTo(view(), peer, pickup_calls::kSetRespawn, float{nextSpawn});
}

// Needs obj to be set, which both callers check. Without a pool the parent stays as it is and only
// the position changes.
void ObjectSpawner::putOnPool(glm::vec3 position) {
  if (scene::Pool* pool = scene::PoolManager::GetPool(*obj)) obj->transform().setParent(&pool->sceneObject().transform(), true);
  obj->transform().setPosition(position);
}

void ObjectSpawner::Pickup(int16_t viewId) {
  net::NetView* carrier = findView(world(), viewId);
  if (!obj || !carrier) return;
  obj->transform().setParent(&carrier->transform(), false);
  obj->transform().setLocalPosition(kCarriedOffset);
  if (auto* c = obj->component<Collectible>()) {
    c->carrierId = viewId;
    c->OnPickup();
  }
  // Cancels a return still pending from an earlier drop, which would otherwise pull the object off
  // its carrier.
  if (connection::localPeerIsMaster()) stopAllRoutines();
}

void ObjectSpawner::Drop(glm::vec3 position) {
  if (!obj) return;
  putOnPool(position);
  if (auto* c = obj->component<Collectible>()) {
    c->carrierId = -1;
    c->OnDrop();
  }
  SetRespawn(0);
  if (connection::localPeerIsMaster() && respawn) {
    // Each drop starts the wait over, and stopping the old routine first leaves a single one
    // running.
    stopAllRoutines();
    startRoutine(SpawnRoutine());  // sends "Return" once the respawn time has passed
  }
}

void ObjectSpawner::Return() {
  if (!obj) return;
  putOnPool(transform().position());
  if (auto* c = obj->component<Collectible>()) {
    c->carrierId = -1;
    c->OnReturn();
  }
  if (connection::localPeerIsMaster()) stopAllRoutines();
}

}  // namespace pickups
