#pragma once
// What of a unit travels between peers; everything else on Player is this
// peer's own. The body's placement goes with the view's transform
// synchronisation, and the unit's own stream carries only the turret
// heading. The shared values (team, name, health, shield, level) live in the
// room and are read through the view every time, never copied here: the
// master role and the writers can change at any moment.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/object.h"
#include "net/value.h"

namespace net {
class NetView;
}

namespace combat {

class UnitNetState {
 public:
  explicit UnitNetState(engine::Component& unit) : unit_(unit) {}

  // The turret's yaw in whole degrees, world space: set by the owner, streamed to the others.
  int16_t turretRotation = 0;

  // The unit's view; every unit template carries one, looked up once.
  net::NetView& view() const;

  // ---- shared values, through the view ----
  // The team index; reading it also records the display name in the seat's record.
  int team() const;
  // The room "score" at the unit's team index, 0 while it has none.
  int level() const;
  std::string name() const;
  int health() const;
  int shield() const;
  void setHealth(int value) const;
  void setShield(int value) const;

  // ---- the unit's stream ----
  // Exactly one value: the turret heading as a signed 16-bit int.
  std::vector<net::Value> writeStream() const;
  // Takes the heading from a received update; false when it carries none.
  bool readStream(const std::vector<net::Value>& payload);

 private:
  engine::Component& unit_;
  mutable engine::Ref<net::NetView> view_;
};

}  // namespace combat
