// The bot's eyes, on its owner: bursts of scans for enemies within reach,
// then a pause in which it only roams.
#include "bots/bot_override.h"

#include <algorithm>

#include "bots/random_point.h"
#include "bots/scan_rhythm.h"
#include "combat/player.h"
#include "connection/game_manager.h"
#include "connection/net_access.h"
#include "physics/collider.h"
#include "physics/layers.h"
#include "physics/queries.h"

namespace bots {

void BotOverride::RandomPoint(glm::vec3 center, float range, glm::vec3& result) {
  result = roamDestination(world().random(), agent.get(), center, range);
}

// During a burst inRange holds the enemies of the latest scan; a burst ends
// when nobody is left in range, after scanCycles refreshes, or at once when
// a hit sets scanCycles to 0. Until the first enemy is seen the bot keeps
// scanning without using its burst up.
engine::Routine BotOverride::DetectPlayers() {
  co_await engine::WaitForSeconds(kFirstScanDelay);
  for (;;) {
    scanCycles = burstLength();
    int a = 0;
    while (a < scanCycles) {
      scan();
      co_await engine::WaitForSeconds(kScanInterval);
      if (a > 0 && inRange.empty()) break;
      if (!inRange.empty()) {
        inRange.clear();
        ++a;
      }
    }
    co_await engine::WaitForSeconds(pauseLength());
  }
}

void BotOverride::scan() {
  int own = team();
  auto units = physics::overlapSphere(world(), transform().position(), DetectRange,
                                      physics::layerBit(physics::kPlayerLayer));
  for (physics::Collider* c : units) {
    auto* unit = c->sceneObject().component<combat::Player>();
    if (!unit || unit->team() == own) continue;
    engine::SceneObject* o = &c->sceneObject();
    if (std::none_of(inRange.begin(), inRange.end(), [&](auto& r) { return r.get() == o; }))
      inRange.emplace_back(*o);
  }
}

namespace {
int localUpgradeCount() {
  auto* gm = connection::GameManager::GetInstance();
  return gm && gm->localPlayer ? static_cast<int>(gm->localPlayer->upgrades.size()) : 0;
}
}  // namespace

int BotOverride::burstLength() {
  if (connection::isOffline()) return offlineRhythm(localUpgradeCount()).burst;
  return world().random().range(kOnlineShortestBurst, kOnlineLongestBurst + 1);
}

float BotOverride::pauseLength() {
  if (!connection::isOffline()) return world().random().range(kOnlineShortestPause, kOnlineLongestPause);
  ScanRhythm r = offlineRhythm(localUpgradeCount());
  return world().random().range(r.shortestPause, r.longestPause);
}

}  // namespace bots
