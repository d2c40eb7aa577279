// The bot's upgrades, on every peer: one per threshold 16, 32, 64 ... that
// its level passes, drawn by each peer for itself from the bot's own pool,
// and the take-over by a new master, which first catches up on grants.
#include "bots/bot_override.h"

#include "combat/player.h"
#include "connection/net_access.h"
#include "connection/player_extensions.h"
#include "engine/trace.h"
#include "navigation/nav_agent.h"
#include "net/net_view.h"
#include "progression/grant_news.h"
#include "progression/level_grants.h"

namespace bots {

namespace {
// How many of the thresholds 16, 32, 64 ... a level has reached.
int thresholdsReached(int level) {
  int count = 0;
  for (int cap = BotOverride::kFirstLevelCap; cap <= level;) {
    ++count;
    int next = progression::nextLevelCap(cap);
    if (next == cap) break;
    cap = next;
  }
  return count;
}
}  // namespace

std::vector<std::string> freshBotPool() {
  std::vector<std::string> pool;
  for (progression::UpgradeId id : kBotUpgrades) pool.emplace_back(progression::nameOf(id));
  return pool;
}

void BotOverride::grantOne() {
  if (upgradePool.empty()) return;
  auto pick = static_cast<size_t>(world().random().range(0, static_cast<int>(upgradePool.size())));
  std::string name = upgradePool[pick];
  upgradePool.erase(upgradePool.begin() + static_cast<std::ptrdiff_t>(pick));
  player->upgrades.push_back(name);
  engine::trace(world(), "grant", {{"team", team()}, {"upgrade", name}});
  progression::grantNews(world()).raise({team(), name});
}

// Several thresholds passed at once grant several upgrades. A full bot still
// uses its thresholds up, so it gets nothing for them later.
void BotOverride::onPlayerlevelUp(const std::vector<int32_t>& score) {
  if (!player) return;
  int t = team();
  if (t < 0 || t >= static_cast<int>(score.size())) return;  // a short array names no level of ours
  auto at = static_cast<size_t>(t);
  if (at < internalScore.size() && internalScore[at] == score[at]) return;
  int cap = currentLevelCap;
  if (cap > score[at]) return;
  do {
    currentLevelCap = progression::nextLevelCap(currentLevelCap);
    if (static_cast<int>(player->upgrades.size()) < kMostGranted) {
      grantOne();
      internalScore = score;
    }
    int next = progression::nextLevelCap(cap);
    if (next == cap) break;
    cap = next;
  } while (cap <= score[at]);
}

// Every peer catches up on grants it missed (it may have joined after the
// bot's level rose); the new master then takes the brain over and goes on
// from where the bot stands. A peer that is no longer the master stops it.
void BotOverride::onMasterSwitched(net::PeerNumber master) {
  catchUp();
  if (master != connection::localPeer()) {
    stopAllRoutines();
    if (agent) agent->setEnabled(false);
    return;
  }
  if (!player) return;
  player->GetView().transferOwnership(master);
  isNewMaster = true;
  stopAllRoutines();
  startBrain();
  // A bot in the new master's own seat goes, counted out like any bot that
  // goes; a master with no seat yet reads seat 0 and keeps its bots.
  if (connection::PlayerExtensions::HasTeam(master) && team() == connection::PlayerExtensions::GetTeam(master)) {
    engine::trace(world(), "removed", {{"team", team()}, {"view", player->GetView().viewId()}, {"why", "replaced"}});
    KillBot(false);
  }
}

// The thresholds caught up on count as passed, so the next rise of the
// level grants only for thresholds beyond it.
void BotOverride::catchUp() {
  if (!player || static_cast<int>(player->upgrades.size()) >= kMostGranted) return;
  int level = player->level();
  int missing = thresholdsReached(level) - static_cast<int>(player->upgrades.size());
  for (int i = 0; i < missing && !upgradePool.empty(); ++i) grantOne();
  while (currentLevelCap <= level) {
    int next = progression::nextLevelCap(currentLevelCap);
    if (next == currentLevelCap) break;
    currentLevelCap = next;
  }
}

}  // namespace bots
