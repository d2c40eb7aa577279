#pragma once
// The shots a unit puts on the wire, taken off it in place of its own
// "CmdShoot" handler: offline, the unit's shots then stop at the wire.

#include <vector>

#include "combat/player.h"
#include "net/net_view.h"

namespace test_support {

// A shot as it went onto the wire.
struct SentShot {
  std::vector<int16_t> position;
  int16_t angle = 0;
  int32_t kind = 0;
  std::vector<net::ValueType> types;
  float time = 0;
};

// Answers "CmdShoot" on a unit's view in place of its own handler: offline,
// the unit's shots then stop at the wire, one SentShot each.
class ShotRecorder {
 public:
  explicit ShotRecorder(combat::Player& p) {
    p.GetView().onRpc("CmdShoot", [this, &p](const net::IncomingCall& call) {
      SentShot shot;
      for (const net::Value& v : call.args) shot.types.push_back(v.type());
      if (call.args.size() == 3) {
        if (auto* a = call.args[0].get<std::vector<int16_t>>()) shot.position = *a;
        shot.angle = static_cast<int16_t>(call.args[1].toInt());
        shot.kind = call.args[2].toInt();
      }
      shot.time = p.world().time().time();
      shots.push_back(shot);
    });
  }
  std::vector<int> kinds() const {
    std::vector<int> out;
    for (auto& s : shots) out.push_back(s.kind);
    return out;
  }
  std::vector<SentShot> shots;
};

}  // namespace test_support
