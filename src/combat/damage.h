#pragma once
// Damage on the master: a hit spends the unit's shield before its health,
// the damage upgrades of the unit act, and either the new health goes to the
// unit's shared values for every peer or, when it would reach 0, every peer
// hears of the death with "RpcPlayerDead" naming the killer.

#include <cstdint>

#include "progression/upgrade_catalogue.h"

namespace combat {

class Bullet;
class Player;

// The contract's bill comes due after as many hits that reach the health as its catalogue row counts.
constexpr int kTimedContractCharge = progression::upgradeRow(progression::UpgradeId::TimedContract).threshold;
constexpr int kTimedContractBill = 100;
constexpr int kRerouteBelow = 3;   // health 1 to this, with no shield left, reroutes power once
constexpr int kReroutedShield = 10;

// Called by the master once for every unit that a projectile hits.
void TakeDamage(Player& unit, const Bullet& bullet);

// An upgrade has just raised the unit's health or shield on this peer: the
// trace's "heal" line, so that a reader of the hits knows why the next one
// finds more than the last one left.
void traceHeal(Player& unit, progression::UpgradeId upgrade);

// A view number as the death call carries it: its low 16 bits, so a number
// above 32767 may come out 0 or below, which names nobody.
constexpr int16_t deathCallSender(int32_t viewId) { return static_cast<int16_t>(viewId); }

}  // namespace combat
