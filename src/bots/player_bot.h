#pragma once
// A unit that drives itself, on every peer that has it: it shows health and
// shield values of its own, scans once a second, shoots at the first enemy
// found, and after its death hides for the match's respawn time and comes
// back at its seat instead of being replaced. A unit template carries it in
// place of Player; nothing makes one by name.
//
// Its shots go out like any unit's; the peers accept only those of the
// unit's owner (or the master), so the other copies' shots go nowhere.

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "combat/player.h"

namespace navigation {
class NavAgent;
}

namespace bots {

class PlayerBot : public combat::Player {
 public:
  static constexpr float kScanInterval = 1;
  static constexpr int kHighestNameNumber = 9998;

  std::string myName;
  int health = 10;  // shown on the bars; nothing changes them
  int shield = 10;
  float range = 6;  // scan radius and roaming radius
  std::vector<engine::Ref<engine::SceneObject>> inRange;
  engine::Ref<navigation::NavAgent> agent;
  glm::vec3 targetPoint{0};
  bool isDead = false;

  void RandomPoint(glm::vec3 center, float range, glm::vec3& result);
  engine::Routine DetectPlayers();
  void RpcPlayerDead(int16_t senderId) override;
  engine::Routine Respawn(int16_t senderId);
  void ToggleComponents(bool state);

  void onStart() override;
  void onPhysicsStep() override;

 private:
  bool arrived() const;
  void roamTowardsAnySpawn();
  void shootFirstInLine();
  void showOwnValues();
  void creditTheLocalKiller();
  void traceDeath();
  glm::vec3 spawnPosition();
};

// "Bot" and a four-digit number: 7 gives Bot0007.
std::string botName(int number);

}  // namespace bots
