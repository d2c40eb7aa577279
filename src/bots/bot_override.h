#pragma once
// The brain of a bot. The unit's seat says it is a bot and carries its
// number (connection/unit_seat.h), which names its slot and its per-bot room
// keys; the brain drives the unit and takes it away when asked.
//
// Only the peer that owns the bot (the master) runs the brain: it roams the
// arena on the navigation mesh, scans for enemies in bursts, turns the turret
// towards the first enemy in clear view and shoots, and replaces the bot when
// it falls out of the arena. The scan rhythm is the difficulty: offline it
// follows how many upgrades the local human holds. Every peer, owner or not,
// hands the bot its upgrades as its level passes 16, 32, 64 ..., each peer
// drawing for itself; a new master takes the bots over and catches up.

#include <array>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "connection/keys.h"
#include "engine/animator.h"
#include "engine/world.h"
#include "net/ids.h"
#include "progression/upgrade_catalogue.h"

namespace combat {
class Player;
}
namespace connection {
class UnitSeat;
}
namespace navigation {
class NavAgent;
}

namespace bots {

// What a bot may be granted, in the order the pool starts with.
inline constexpr std::array<progression::UpgradeId, 10> kBotUpgrades = {
    progression::UpgradeId::Rocket,     progression::UpgradeId::Lightning, progression::UpgradeId::RedMatter,
    progression::UpgradeId::SonicWave,  progression::UpgradeId::Railgun,   progression::UpgradeId::Plasma,
    progression::UpgradeId::Thunder,    progression::UpgradeId::RocketX3,  progression::UpgradeId::LightningX3,
    progression::UpgradeId::RedMatterX3};

// A fresh bot's pool: the names of kBotUpgrades, as grants trace them.
std::vector<std::string> freshBotPool();

class BotOverride : public engine::Behaviour {
 public:
  static constexpr float kRoamSpeed = 9;
  static constexpr float kShootingSpeed = 4;  // while engaging; it climbs back by one per second
  static constexpr float kFallHeight = -3;    // below this a bot has left the arena
  static constexpr float kIdleAnimationSpeed = 0.1f;
  static constexpr float kIdleLimit = 1;  // seconds of standing before a new destination
  static constexpr int kMostGranted = 10;  // grants stop once a bot holds this many
  static constexpr int kFirstLevelCap = 16;

  engine::Ref<combat::Player> player;
  engine::Ref<navigation::NavAgent> agent;  // off on the template; the owner's start switches it on
  engine::Ref<engine::Animator> anim;       // set when the machine is assembled
  glm::vec3 targetPoint{0};                 // the current roaming destination
  std::vector<engine::Ref<engine::SceneObject>> inRange;  // enemies of the latest scan
  float DetectRange = 9;  // scan radius, and radius of roaming destinations
  float idleTimer = 0;
  std::vector<std::string> upgradePool = freshBotPool();
  // The score array as of the bot's last grant.
  std::vector<int32_t> internalScore = std::vector<int32_t>(connection::keys::kSeats, 0);
  int scanCycles = 0;  // scans in the current burst; 0 ends it
  bool isNewMaster = false;
  int currentLevelCap = kFirstLevelCap;

  // Removes the bot for everyone, frees its slot and, with respawn, seats a fresh bot there.
  void KillBot(bool respawn);
  // Whether KillBot has removed it (its object goes at the end of the frame).
  bool removed() const;
  // The bot number its seat carries.
  int botNumber() const;
  // Grants one upgrade per threshold that the bot's level has passed.
  void onPlayerlevelUp(const std::vector<int32_t>& score);
  // Sets the agent's destination to a mesh point near center; result receives it.
  void RandomPoint(glm::vec3 center, float range, glm::vec3& result);
  engine::Routine DetectPlayers();

  void onWake() override;
  void onEnabled() override;
  void onDisabled() override { subscriptions_.clear(); }
  void onStart() override;
  void onFrame() override;

 private:
  bool owned() const;
  int team() const;
  void watchUnit();
  void startBrain();
  void engage();
  bool engageFirstInSight();
  void roamWhenArrived();
  void watchIdling(float dt);
  void roamTowardsAnySpawn();
  bool arrived() const;
  // ---- scanning ----
  void scan();
  int burstLength();
  float pauseLength();
  // ---- grants ----
  void grantOne();
  void onMasterSwitched(net::PeerNumber master);
  void catchUp();

  connection::UnitSeat* seat() const;

  std::vector<engine::Subscription> subscriptions_;
  engine::Subscription removalAsked_;  // kept while switched off: a held bot still goes when asked
  std::vector<engine::Subscription> unitEvents_;
};

}  // namespace bots
