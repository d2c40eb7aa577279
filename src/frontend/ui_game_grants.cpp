// The display's side of the level-up grants: every threshold of the doubling
// series that the local unit's level passes grants one upgrade, shown on the
// notice line and by its indicator. Grants stay on this peer.
#include "combat/player.h"
#include "connection/keys.h"
#include "connection/net_access.h"
#include "connection/room_extensions.h"
#include "engine/animator.h"
#include "engine/trace.h"
#include "frontend/ui_game.h"
#include "progression/grant_news.h"
#include "progression/level_grants.h"

namespace frontend {

namespace {
const char* const kLevelAnimation = "Animation";
}  // namespace

void UIGame::OnTeamScoreChanged(const std::vector<int32_t>& score) {
  if (!p) return;
  int team = p->team();
  if (team < 0 || team >= static_cast<int>(score.size())) return;  // a short array names no level of ours
  int level = score[static_cast<size_t>(team)];
  if (level == localKillCount) return;
  if (!connection::RoomExtensions::IsReachableLevel(level)) {
    world().log().info("level " + std::to_string(level) + " of seat " + std::to_string(team) + " ignored: no rule gives it");
    return;
  }
  // Each threshold passed is used up, whether or not the unit had room for a grant.
  while (level >= currentLevelCap) {
    int next = progression::nextLevelCap(currentLevelCap);
    if (next == currentLevelCap) break;
    currentLevelCap = next;
    grantNextUpgrade();
  }
  localKillCount = level;
  showLevel(level);
}

void UIGame::grantNextUpgrade() {
  if (static_cast<int>(p->upgrades.size()) >= progression::upgradeCapacity(p->upgrades)) return;
  std::optional<std::string> upgrade = progression::drawUpgrade(world().random());
  if (!upgrade) return;  // nothing left to draw: the pools ran dry
  if (deathText) deathText->text += *upgrade + " Activated\n";
  p->upgrades.push_back(*upgrade);
  showIndicator(*upgrade);
  engine::trace(world(), "grant", {{"team", p->team()}, {"upgrade", *upgrade}});
  progression::grantNews(world()).raise({p->team(), *upgrade});
  // Quick grants pile up on the notice line and go together.
  stopAllRoutines();
  resetText();
}

void UIGame::showIndicator(const std::string& upgrade) {
  for (auto& indicator : upgradeProgress) {
    if (!indicator || indicator->name() != upgrade) continue;
    indicator->setActive(true);
    return;
  }
}

// Every level change, also a fall, counts one point of experience to bank after the match.
void UIGame::showLevel(int level) {
  engine::Prefs& prefs = world().prefs();
  if (prefs.getInt(connection::PrefsKeys::highScore, 0) < level) prefs.setInt(connection::PrefsKeys::highScore, level);
  if (killCounter) {
    killCounter->text = connection::localNickname() + "\nLevel " + std::to_string(level);
    if (auto* animator = killCounter->sceneObject().component<engine::Animator>()) animator->play(kLevelAnimation);
  }
  prefs.setInt(connection::PrefsKeys::unbankedXP, prefs.getInt(connection::PrefsKeys::unbankedXP, 0) + 1);
  prefs.save(&world().log());
}

void UIGame::resetText() { startRoutine(clearNoticeLater()); }

engine::Routine UIGame::clearNoticeLater() {
  co_await engine::WaitForSeconds(kNoticeSeconds);
  if (deathText) deathText->text.clear();
}

}  // namespace frontend
