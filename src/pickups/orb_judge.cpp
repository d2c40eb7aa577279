#include "pickups/orb_judge.h"

#include "combat/player.h"
#include "connection/net_access.h"
#include "connection/room_extensions.h"
#include "engine/trace.h"
#include "net/net_view.h"
#include "pickups/pickup_calls.h"
#include "pickups/powerup_level.h"

namespace pickups {

OrbJudge* OrbJudge::Find(engine::World& world) { return world.findFirst<OrbJudge>(); }

net::NetView& OrbJudge::view() { return *sceneObject().component<net::NetView>(); }

void OrbJudge::onWake() {
  using namespace pickup_calls;
  net::handle(view(), kClaimOrb, [this](int32_t source, int32_t moment, int32_t index, int32_t unitView) {
    onClaim({source, moment, index}, unitView);
  });
  net::handle(view(), kOrbTaken, [this](int32_t source, int32_t moment, int32_t index, int32_t unitView) {
    onTaken({source, moment, index}, unitView);
  });
  masterChanged_ = connection::netEvents().masterChanged.subscribe([this](net::PeerNumber) { claimAgain(); });
}

void OrbJudge::claim(PowerupLevel& orb, combat::Player& unit) {
  if (connection::localPeerIsMaster()) {
    decide(orb, unit);
    return;
  }
  const OrbTag tag = orb.name();
  if (!tag.named()) return;  // only the master's own copies count, and this is none of them
  net::sendTo(view(), connection::masterPeer(), pickup_calls::kClaimOrb, tag.source, tag.moment, tag.index,
              int32_t{unit.GetView().viewId()});
}

// On the master: the first claim of an orb gets it.
void OrbJudge::decide(PowerupLevel& orb, combat::Player& unit) {
  if (orb.taken() || !unit.isAlive || !unit.sceneObject().activeInTree()) return;
  connection::RoomExtensions::AddScore(unit.team(), orb.amount);
  const OrbTag tag = orb.name();
  // A death's orbs name the death as its line does (view and moment), so a
  // reader of the trace knows whose orbs a unit took.
  engine::trace(world(), "orb", {{"team", unit.team()}, {"amount", orb.amount}, {"source", tag.source}, {"moment", tag.moment}});
  if (tag.named())
    grant(tag, unit.GetView().viewId());
  else
    orb.collect(&unit);
}

// Every peer collects its copy, this one at once.
void OrbJudge::grant(const OrbTag& tag, int32_t unitView) {
  net::send(view(), pickup_calls::kOrbTaken, tag.source, tag.moment, tag.index, unitView);
}

void OrbJudge::onClaim(const OrbTag& tag, int32_t unitView) {
  if (!connection::localPeerIsMaster()) return;  // sent to a master that has handed the role on: the claimant asks again
  PowerupLevel* orb = copyOf(tag);
  combat::Player* unit = unitOf(unitView);
  if (orb && unit) decide(*orb, *unit);
}

void OrbJudge::onTaken(const OrbTag& tag, int32_t unitView) {
  if (PowerupLevel* orb = copyOf(tag)) orb->collect(unitOf(unitView));
}

// Claims sent to a master that has gone unanswered: the new master hears them.
void OrbJudge::claimAgain() {
  for (PowerupLevel* orb : world().findAll<PowerupLevel>()) {
    if (orb->claimedFor() == 0) continue;
    if (combat::Player* unit = unitOf(orb->claimedFor())) claim(*orb, *unit);
  }
}

PowerupLevel* OrbJudge::copyOf(const OrbTag& tag) {
  if (!tag.named()) return nullptr;
  for (PowerupLevel* orb : world().findAll<PowerupLevel>())
    if (orb->name() == tag) return orb;
  return nullptr;
}

combat::Player* OrbJudge::unitOf(int32_t viewId) {
  net::NetView* v = connection::findView(viewId);
  return v ? v->sceneObject().component<combat::Player>() : nullptr;
}

}  // namespace pickups
