#pragma once
// A fixed spawn point of the arena that holds at most one object at a time:
// a power-up, an orb, or something a unit carries away and that comes back.
// Only the master decides when an object is placed; every peer shows it by
// spawning the same template from its own pool when told to. Timing is on
// the shared clock, so whichever peer becomes master knows when the next
// object is due and carries on where the last master stopped.

#include <cstdint>
#include <vector>

#include "engine/world.h"
#include "net/ids.h"

namespace net {
class NetView;
}

namespace pickups {

enum class CollectionType { Use = 0, Pickup = 1 };

class ObjectSpawner : public engine::Behaviour {
 public:
  // What this spawner can place; each appearance picks one uniformly.
  std::vector<engine::Ref<engine::SceneObject>> templates;
  bool respawn = true;
  int respawnTime = 10;  // seconds between a removal and the next object
  engine::Ref<engine::SceneObject> obj;
  CollectionType colType = CollectionType::Use;
  float nextSpawn = 0;  // shared-clock time at which the next object is due

  // ---- what the calls do, on every peer ----
  void Instantiate(int32_t index);
  void Destroy();
  void SetRespawn(float time);
  void Pickup(int16_t viewId);
  void Drop(glm::vec3 position);
  void Return();

  // Tells every peer, this one at once, that the placed object was used.
  void SendDestroy();
  // The master's refill: waits until the next object is due, then places it.
  engine::Routine SpawnRoutine();
  // The index into `templates` of the object placed now, or -1.
  int placedIndex() const { return obj ? placedIndex_ : -1; }

  void onWake() override;
  void onStart() override;
  void onDestroyed() override { subscriptions_.clear(); }

 private:
  net::NetView& view();
  void registerCalls();
  void onMasterSwitched(net::PeerNumber master);
  void onPeerEntered(net::PeerNumber peer);
  bool inPlace() const;
  bool onItsPool() const;
  bool atSpawnPoint() const;
  void putOnPool(glm::vec3 position);
  double now() const;

  int placedIndex_ = -1;
  std::vector<engine::Subscription> subscriptions_;
};

}  // namespace pickups
