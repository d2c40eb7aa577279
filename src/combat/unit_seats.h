#pragma once
// The seat of every unit this peer has met in its room, by view number. A
// death names its killer by view, and the killer's unit may have gone here
// already (a bot whose seat a human took, a leaver's unit) while it is still
// there on the peer that judged the hit: the killer's seat is still known,
// so every peer tells the same killer.

#include <cstdint>
#include <map>
#include <optional>

#include "engine/world.h"

namespace combat {

struct UnitSeats {
  std::map<int32_t, int> byView;  // a view number that comes back names its newest unit
};

inline void rememberSeat(engine::World& world, int32_t view, int team) {
  if (view > 0) world.statics<UnitSeats>().byView[view] = team;
}

inline std::optional<int> rememberedSeat(engine::World& world, int32_t view) {
  const auto& seats = world.statics<UnitSeats>().byView;
  auto it = seats.find(view);
  if (it == seats.end()) return std::nullopt;
  return it->second;
}

}  // namespace combat
