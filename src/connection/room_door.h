#pragma once
// The whole room client, for the connection layer's own files and for the
// programs' test harnesses. Game code elsewhere reaches the shared state
// through the named accessors (net_access.h, player_extensions.h,
// room_extensions.h, seat_counts.h), which stay narrow on purpose.

#include "net/room_client.h"

namespace connection {

// The local copy of the current room (and the connection behind it).
net::RoomClient& room();

}  // namespace connection
