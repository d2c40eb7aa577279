#include "combat/health_keeper.h"

#include <string>

#include "combat/player.h"
#include "combat/shot_table.h"
#include "connection/keys.h"
#include "connection/net_access.h"
#include "connection/player_extensions.h"
#include "engine/trace.h"
#include "net/net_view.h"

namespace combat {

using connection::PlayerExtensions;
using progression::UpgradeId;
namespace keys = connection::keys;

void HealthKeeper::start() {
  health_ = PlayerExtensions::GetHealth(unit_.GetView());
  shield_ = PlayerExtensions::GetShield(unit_.GetView());
}

namespace {
// The fewest seconds between two charges: a charge bar fills one step a
// shot, at most one shot each quickest fire interval. Half of it, so shots
// bunched by the network and a "Master Reset" never cost an honest heal.
double chargeSeconds(UpgradeId id) {
  return 0.5 * progression::upgradeRow(id).threshold * kFrenzyFireRate;
}
}  // namespace

bool HealthKeeper::repairs(int from, int to, double now) const {
  return to <= unit_.savedMaxHP && to - from <= kRepairAmount && now - lastRepair_ >= chargeSeconds(UpgradeId::SelfRepair);
}

bool HealthKeeper::raisesShield(int from, int to, int health, double now) const {
  if (from <= kShieldRaiseLimit && to == kRaisedShield && now - lastShieldRaise_ >= chargeSeconds(UpgradeId::Shield))
    return true;
  return from == 0 && to == 1 && health >= unit_.savedMaxHP;  // "Defense", as a shot begins at full health
}

void HealthKeeper::onPeerValues(net::PeerNumber peer, const net::Properties& changes, net::PeerNumber sender) {
  const net::NetView& view = unit_.GetView();
  if (unit_.isAi || peer != view.owner()) return;
  const bool health = changes.count(keys::kHealth) != 0, shield = changes.count(keys::kShield) != 0;
  if (!health && !shield) return;
  const int healthNow = PlayerExtensions::GetHealth(view), shieldNow = PlayerExtensions::GetShield(view);
  // Only the master judges, only what the owner wrote of itself, and only
  // once a master wrote the unit's fresh values (the owner writes its own first).
  const bool judged = judged_ && connection::localPeerIsMaster() && sender == peer && sender != connection::localPeer();
  if (sender == connection::masterPeer()) judged_ = true;
  const double now = unit_.world().time().timeExact();
  const bool raisedHealth = judged && health && healthNow > health_;
  const bool raisedShield = judged && shield && shieldNow > shield_;
  const bool keepHealth = raisedHealth && !repairs(health_, healthNow, now);
  const bool keepShield = raisedShield && !raisesShield(shield_, shieldNow, healthNow, now);
  if (raisedHealth && !keepHealth) lastRepair_ = now;
  if (raisedShield && !keepShield && shieldNow == kRaisedShield) lastShieldRaise_ = now;
  if (!keepHealth) health_ = healthNow;
  if (!keepShield) shield_ = shieldNow;
  if (!keepHealth && !keepShield) return;
  unit_.world().log().info("unit " + std::to_string(view.viewId()) + " of peer " + std::to_string(peer) +
                           " raised its own health or shield without a heal; kept " + std::to_string(health_) + "/" +
                           std::to_string(shield_));
  if (keepHealth) PlayerExtensions::SetHealth(unit_.GetView(), health_);
  if (keepShield) PlayerExtensions::SetShield(unit_.GetView(), shield_);
}

}  // namespace combat
