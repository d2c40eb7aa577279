/*
 * Marks a unit as a bot's and links it with its network view in both directions.
 */
#include "connection/unit_seat.h"

#include "engine/world.h"
#include "net/net_view.h"

namespace connection {

void UnitSeat::seatBot(int number) {
  kind_ = SeatKind::Bot;
  botNumber_ = number;
}

net::NetView& UnitSeat::view() const {
  // Found on first use and kept, so the object needs its NetView by then.
  if (!view_) view_ = engine::Ref<net::NetView>(sceneObject().component<net::NetView>());
  return *view_;
}

UnitSeat* unitSeatOf(const net::NetView& view) { return view.sceneObject().component<UnitSeat>(); }

}  // namespace connection
